#include "crt/alloc.h"
#include "crt/stdlib.h"

// Hosted stand-in for the halt: raw system calls, so the library still needs no libc here, and
// an exit status a death test can see.
extern "C" [[noreturn]] void bn_abort(void) {
  static const char kMessage[] = "system halted\n";
  long ret;
  __asm__ volatile("syscall"
                   : "=a"(ret)
                   : "a"(1L), "D"(2L), "S"(kMessage), "d"(sizeof(kMessage) - 1)
                   : "rcx", "r11", "memory");
  (void)ret;
  bn_exit_stop(134);
}
