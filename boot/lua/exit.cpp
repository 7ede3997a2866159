// The end of exit on the machine (Lua's os.exit): the C runtime's exit has run the atexit
// handlers and shown what was pending on the console; exit-time destructors run, and the
// machine shuts down with the status, writing the store's files back. It takes the place of
// the C runtime's weak bn_exit_stop, which would only halt.
#include "boot/host/machine.h"

extern "C" void __cxa_finalize(void* dso);

extern "C" [[noreturn]] void bn_exit_stop(int status) {
  __cxa_finalize(nullptr);
  boot::host_shutdown(status);
}
