#include "crt/alloc.h"
#include "crt/stdlib.h"

extern "C" void __cxa_finalize(void* dso);

// The exit-time destructors of every static object, then the halt: there is no one to hand
// the status to.
extern "C" void bn_exit_stop(int) {
  __cxa_finalize(nullptr);
  bn_abort();
}
