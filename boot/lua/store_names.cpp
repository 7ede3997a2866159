#include "boot/lua/store_names.h"

#include "boot/host/machine.h"
#include "boot/store/name_rule.h"

namespace boot {
namespace {

const int kInvalidArgument = 22;  // the file layer's code for a name it cannot take

// Why the store would refuse a file written under name, or null. The library is then given the
// name in the store's form.
const char* refusal(const char* name) { return host_store().refusal(store_name_normal(name)); }

bool writes(const char* mode) {
  for (; *mode != '\0'; mode++) {
    if (*mode == 'w' || *mode == 'a' || *mode == '+') return true;
  }
  return false;
}

// Calls the wrapped function (upvalue 1) with the arguments as they now are.
int call_wrapped(lua_State* L) {
  const int args = lua_gettop(L);
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_insert(L, 1);
  lua_call(L, args, LUA_MULTRET);
  return lua_gettop(L);
}

// nil, "NAME: REASON", 22: how io.open and os.rename report a failure.
int refused(lua_State* L, const char* name, const char* why) {
  lua_pushnil(L);
  lua_pushfstring(L, "%s: %s", name, why);
  lua_pushinteger(L, kInvalidArgument);
  return 3;
}

void normalise_argument(lua_State* L, int index) {
  lua_pushstring(L, store_name_normal(luaL_checkstring(L, index)));
  lua_replace(L, index);
}

int io_open(lua_State* L) {
  const char* name = luaL_checkstring(L, 1);
  if (writes(luaL_optstring(L, 2, "r"))) {
    if (const char* why = refusal(name)) return refused(L, name, why);
    normalise_argument(L, 1);
  }
  return call_wrapped(L);
}

int io_output(lua_State* L) {
  if (lua_type(L, 1) == LUA_TSTRING) {
    const char* name = lua_tostring(L, 1);
    if (const char* why = refusal(name)) return luaL_error(L, "cannot open file '%s' (%s)", name, why);
    normalise_argument(L, 1);
  }
  return call_wrapped(L);
}

int os_rename(lua_State* L) {
  const char* to = luaL_checkstring(L, 2);
  if (const char* why = refusal(to)) return refused(L, to, why);
  // Both in the store's form, so that "x" onto "./x" is seen as a file onto itself.
  normalise_argument(L, 1);
  normalise_argument(L, 2);
  return call_wrapped(L);
}

int os_remove(lua_State* L) {
  normalise_argument(L, 1);
  return call_wrapped(L);
}

void wrap(lua_State* L, const char* library, const char* name, lua_CFunction check) {
  lua_getglobal(L, library);
  lua_getfield(L, -1, name);
  lua_pushcclosure(L, check, 1);
  lua_setfield(L, -2, name);
  lua_pop(L, 1);
}

}  // namespace

void check_store_names(lua_State* L) {
  wrap(L, "io", "open", io_open);
  wrap(L, "io", "output", io_output);
  wrap(L, "os", "rename", os_rename);
  wrap(L, "os", "remove", os_remove);
}

const char* checked_store_name(lua_State* L, int index) {
  const char* name = luaL_checkstring(L, index);
  if (const char* why = refusal(name)) luaL_error(L, "cannot write '%s': %s", name, why);
  lua_pushstring(L, store_name_normal(name));
  lua_replace(L, index);
  return lua_tostring(L, index);
}

}  // namespace boot
