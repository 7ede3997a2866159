// QEMU's ib700 watchdog, set to send an NMI (-action watchdog=inject-nmi) a few seconds after
// each kick. The NMI handler kicks it again, unless the CPU sat halted with interrupts off at
// the last two NMIs: then the system was stopped for good (the library's abort), which is
// reported and ends QEMU instead of leaving it idle for ever.
#pragma once
#include <stdint.h>

namespace boot {

void watchdog_kick();

// Called from the NMI handler with the interrupted RIP; true when the machine is halted.
bool watchdog_sees_halt(uint64_t rip);

}  // namespace boot
