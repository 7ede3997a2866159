// The screen as Lua sees it, over bn::draw:
//   screen.size()                              -> width, height
//   screen.clear([r, g, b])                    the whole screen (black by default)
//   screen.draw(img, x, y [, w, h [, mode]])   img at (x, y), or placed in the rectangle
//                                              x, y, w, h by mode ("stretch" by default)
//   image.show(name_or_img [, mode])           the whole screen: black, then the picture
//                                              placed by mode ("fit" by default)
// Modes: "centre" (or "center"), "fit", "fill", "stretch", "tile". Pictures are blended over
// what the screen shows, by their alpha, and scaled smoothly. Without a screen every call is
// a Lua error saying so.
#include "boot/host/screen.h"
#include "boot/lua/image_lib.h"
#include "codec/draw/draw.h"
#include "lua.hpp"

namespace boot {
namespace {

const char kModes[] = "centre, fit, fill, stretch or tile";

const bn::draw::Surface& check_screen(lua_State* L) {
  const bn::draw::Surface* s = host_screen();
  if (s == nullptr) luaL_error(L, "this machine has no screen (a standard VGA display is needed)");
  return *s;
}

bn::draw::Placement check_mode(lua_State* L, int index, bn::draw::Placement fallback) {
  if (lua_isnoneornil(L, index)) return fallback;
  const char* name = luaL_checkstring(L, index);
  bn::draw::Placement p;
  if (!bn::draw::placement_from_name(name, &p)) luaL_error(L, "unknown mode '%s' (%s)", name, kModes);
  return p;
}

uint8_t check_channel(lua_State* L, int index) {
  const lua_Integer v = luaL_optinteger(L, index, 0);
  luaL_argcheck(L, v >= 0 && v <= 255, index, "a colour channel is 0 to 255");
  return static_cast<uint8_t>(v);
}

int size(lua_State* L) {
  const bn::draw::Surface& s = check_screen(L);
  lua_pushinteger(L, s.width);
  lua_pushinteger(L, s.height);
  return 2;
}

int clear(lua_State* L) {
  const bn::draw::Surface& s = check_screen(L);
  const bn::draw::Colour c = {check_channel(L, 1), check_channel(L, 2), check_channel(L, 3)};
  bn::draw::clear(s, {0, 0, s.width, s.height}, c);
  return 0;
}

void place_or_raise(lua_State* L, const bn::draw::Surface& s, const bn::png::Image& image, const bn::draw::Rect& area,
                    bn::draw::Placement mode) {
  if (!bn::draw::place(s, bn::draw::picture_of(image), area, mode, bn::draw::Blend::over, bn::draw::Filter::smooth)) {
    luaL_error(L, "the %dx%d picture could not be drawn there (a rectangle of more than %d pixels a side, or no memory "
               "for the scaling rows)",
               static_cast<int>(image.width), static_cast<int>(image.height), static_cast<int>(bn::draw::kMaxExtent));
  }
}

int draw(lua_State* L) {
  const bn::draw::Surface& s = check_screen(L);
  const bn::png::Image& image = lua_check_image(L, 1);
  const lua_Integer x = luaL_checkinteger(L, 2), y = luaL_checkinteger(L, 3);
  bn::draw::Rect area = {x, y, image.width, image.height};
  bn::draw::Placement mode = bn::draw::Placement::centre;
  if (!lua_isnoneornil(L, 4)) {
    area.width = luaL_checkinteger(L, 4);
    area.height = luaL_checkinteger(L, 5);
    luaL_argcheck(L, area.width >= 0 && area.height >= 0, 4, "a size is not negative");
    mode = check_mode(L, 6, bn::draw::Placement::stretch);
  }
  place_or_raise(L, s, image, area, mode);
  return 0;
}

int show(lua_State* L) {
  const bn::draw::Surface& s = check_screen(L);
  const bn::draw::Placement mode = check_mode(L, 2, bn::draw::Placement::fit);
  lua_settop(L, 1);  // a loaded file's image goes above the arguments
  const bn::png::Image& image = lua_image_or_file(L, 1);
  const bn::draw::Rect all = {0, 0, s.width, s.height};
  bn::draw::clear(s, all, {0, 0, 0});
  place_or_raise(L, s, image, all, mode);
  lua_pushboolean(L, 1);
  return 1;
}

const luaL_Reg kFunctions[] = {{"size", size}, {"clear", clear}, {"draw", draw}, {nullptr, nullptr}};

}  // namespace
}  // namespace boot

extern "C" int luaopen_screen(lua_State* L) {
  if (lua_getglobal(L, "image") == LUA_TTABLE) {
    lua_pushcfunction(L, boot::show);
    lua_setfield(L, -2, "show");
  }
  lua_pop(L, 1);
  luaL_newlib(L, boot::kFunctions);
  return 1;
}
