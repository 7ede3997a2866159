#include "crt/alloc.h"
#include "crt/stdlib.h"

extern "C" void __cxa_finalize(void* dso);

// The exit-time destructors of every static object, then the halt: the library has no one to
// hand the status to. Weak: a host that has (a power-off port, a loader to return to) defines
// its own bn_exit_stop, which runs after the atexit handlers and the console's pending line,
// and keeps the rest of exit.
extern "C" __attribute__((weak)) void bn_exit_stop(int) {
  __cxa_finalize(nullptr);
  bn_abort();
}

// No handler, no destructor: the halt at once. Weak like bn_exit_stop, for the same hosts.
extern "C" __attribute__((weak)) void bn__Exit(int) { bn_abort(); }
