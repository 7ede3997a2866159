// exit([status]) and quit([status]) for the Lua console (exit.cpp).
#pragma once

#include "lua.hpp"

namespace boot {

int leave_session(lua_State* L);

}  // namespace boot
