// Leaving the machine: QEMU's isa-debug-exit device (port 0xF4) ends QEMU with the exit
// status (value << 1) | 1, so the runner on the other side reads the value back.
#pragma once
#include <stdint.h>

namespace boot {

// Values handed to QEMU. Below kStatusFirstMachine they are the session's own status (what
// os.exit gave, 0 for a normal end, 1 for a script that raised an error); the others say
// that the machine itself stopped.
const uint8_t kStatusOk = 0;
const uint8_t kStatusError = 1;
const uint8_t kStatusFirstMachine = 120;
const uint8_t kStatusFault = 120;       // a CPU exception
const uint8_t kStatusBootFailed = 121;  // the machine could not be set up
const uint8_t kStatusHalted = 122;      // the library stopped the system (abort)

// Ends QEMU with the status; halts for ever when there is no debug-exit device. The hook, when
// one is set, is told the status first.
[[noreturn]] void machine_exit(uint8_t status);
void set_machine_exit_hook(void (*hook)(uint8_t status));

}  // namespace boot
