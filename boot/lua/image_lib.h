// What other Lua libraries of the boot machine take from the image library: its images.
#pragma once
#include "codec/image.h"
#include "lua.hpp"

namespace boot {

// The picture of the image userdata at index; a Lua error when it is none (or released).
const bn::png::Image& lua_check_image(lua_State* L, int index);

// The picture of the image at index, or, when it is a string, of that file loaded (the new
// image pushed onto the stack); a Lua error naming the file when it cannot be.
const bn::png::Image& lua_image_or_file(lua_State* L, int index);

}  // namespace boot
