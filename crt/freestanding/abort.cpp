#include "crt/alloc.h"

// The boot machine has nowhere to return to: stop taking interrupts and halt for ever.
extern "C" [[noreturn]] void bn_abort(void) {
  for (;;) __asm__ volatile("cli; hlt");
}
