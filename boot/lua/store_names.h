// The store's naming rule (boot/host/store.h) at the Lua layer: a name the store refuses
// fails the call that makes it (io.open for writing, io.output, os.rename, image.save and
// image.convert), saying why, before the library is asked; and "./x" names the file x.
#pragma once
#include "lua.hpp"

namespace boot {

// Wraps io.open, io.output, os.rename and os.remove (after luaL_openlibs).
void check_store_names(lua_State* L);

// The name at index for a file about to be written: the store's form of it, or a Lua error
// "cannot write 'NAME': REASON".
const char* checked_store_name(lua_State* L, int index);

}  // namespace boot
