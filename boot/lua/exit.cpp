// Leaving the machine from Lua. exit([status]) and quit([status]) end the session as the
// console's exit does: the Lua state is closed first, so every file the session left open is
// written to the store. Then, as for os.exit, the C runtime's exit runs the atexit handlers and
// shows what was pending on the console, and bn_exit_stop (which takes the place of the C
// runtime's weak one, which would only halt) runs the exit-time destructors and shuts the
// machine down with the status, writing the store's files back.
#include "boot/lua/exit.h"

#include "boot/host/machine.h"
#include "boot/kernel/libc.h"

extern "C" void __cxa_finalize(void* dso);

namespace boot {

// The status as os.exit takes it: none or true 0, false 1, else the number.
int leave_session(lua_State* L) {
  int status = 0;
  if (lua_isboolean(L, 1)) status = lua_toboolean(L, 1) ? 0 : 1;
  else status = static_cast<int>(luaL_optinteger(L, 1, 0));
  lua_close(L);
  exit(status);
}

}  // namespace boot

extern "C" [[noreturn]] void bn_exit_stop(int status) {
  __cxa_finalize(nullptr);
  boot::host_shutdown(status);
}
