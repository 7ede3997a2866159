// CPU exceptions: every one of the 32 vectors is reported on COM1 (vector, name, error code,
// RIP, CR2) and stops QEMU with kStatusFault, so a fault never leaves a test hanging.
#pragma once

namespace boot {

// Loads the TSS (with the exceptions' own stacks) and the IDT (the exceptions, the NMI and the
// 16 interrupt lines of interrupts.h), and starts the watchdog whose
// NMIs tell a halted machine (watchdog.h).
void traps_install();

}  // namespace boot
