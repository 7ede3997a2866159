#include "crt/stdlib.h"

// Ends the process with the status through the exit_group system call, so the library needs no
// libc here. The exit-time destructors of a hosted program belong to its C library, which runs
// them at its own exit; none run here.
extern "C" void bn__Exit(int status) {
  for (;;) {
    __asm__ volatile("syscall" : : "a"(231L), "D"(static_cast<long>(status)) : "rcx", "r11", "memory");
  }
}

extern "C" void bn_exit_stop(int status) { bn__Exit(status); }
