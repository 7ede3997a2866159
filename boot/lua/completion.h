// Tab completion at the Lua prompt: the names of globals, Lua's keywords, and the fields of
// tables reached through a chain of names (`string.fo` -> `string.format`, `image.` -> the
// image library's calls, `s:up` -> `s:upper` through the value's metatable).
#pragma once
#include <stddef.h>

#include "boot/host/line_editor.h"
#include "lua.hpp"

namespace boot {

// A Completer (line_editor.h) whose context is the lua_State. Runs no code of the session's:
// fields are read raw, and a failure (no memory) just gives no candidates.
void complete_lua(void* state, const char* line, size_t cursor, Completion* out);

}  // namespace boot
