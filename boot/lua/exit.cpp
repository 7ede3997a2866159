// Leaving the machine from Lua. exit([status]) and quit([status]) end the session as the
// console's exit does: the Lua state is closed first, so every file the session left open is
// written to the store. Then, as for os.exit, the C runtime's exit runs the atexit handlers and
// shows what was pending on the console, and bn_exit_stop (which takes the place of the C
// runtime's weak one, which would only halt) runs the exit-time destructors and shuts the
// machine down with the status, writing the store's files back.
#include "boot/lua/exit.h"

#include <stdlib.h>

#include "boot/host/console_input.h"
#include "boot/host/machine.h"

extern "C" void __cxa_finalize(void* dso);

namespace boot {

// The status as os.exit takes it: none or true 0, false 1, else the number.
int leave_session(lua_State* L) {
  int status = 0;
  if (lua_isboolean(L, 1)) status = lua_toboolean(L, 1) ? 0 : 1;
  else status = static_cast<int>(luaL_optinteger(L, 1, 0));
  console_break_disarm();  // a Ctrl-C from here on must not reach the closed state
  lua_close(L);
  exit(status);
}

// os.exit as Lua's, after Ctrl-C is let go of: with close set it closes the state.
int exit_closing(lua_State* L) {
  console_break_disarm();
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_insert(L, 1);
  lua_call(L, lua_gettop(L) - 1, 0);
  return 0;
}

void wrap_os_exit(lua_State* L) {
  if (lua_getglobal(L, "os") == LUA_TTABLE && lua_getfield(L, -1, "exit") == LUA_TFUNCTION) {
    lua_pushcclosure(L, exit_closing, 1);
    lua_setfield(L, -2, "exit");
    lua_pop(L, 1);
    return;
  }
  lua_settop(L, lua_gettop(L) - 2);
}

}  // namespace boot

extern "C" [[noreturn]] void bn_exit_stop(int status) {
  __cxa_finalize(nullptr);
  boot::host_shutdown(status);
}
