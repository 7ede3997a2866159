// exit for the C code on the machine (Lua's os.exit): what is pending on the console is
// shown, exit-time destructors run, and the machine shuts down with the status, writing the
// store's files back. It takes the place of the C runtime's weak exit.
#include "boot/host/machine.h"
#include "runtime/console.h"

extern "C" void __cxa_finalize(void* dso);

extern "C" [[noreturn]] void exit(int status) {
  bn_lua_flush_output();
  __cxa_finalize(nullptr);
  boot::host_shutdown(status);
}
