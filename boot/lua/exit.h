// exit([status]) and quit([status]) for the Lua console, and its os.exit (exit.cpp).
#pragma once

#include "lua.hpp"

namespace boot {

int leave_session(lua_State* L);
// Replaces os.exit by one that first stops Ctrl-C from reaching the state it may close.
void wrap_os_exit(lua_State* L);

}  // namespace boot
