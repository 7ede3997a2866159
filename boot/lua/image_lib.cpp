// The image library as Lua sees it, over the bn::png interface:
//   image.info(name)                 -> format, width, height; or nil and a message
//   image.convert(src, dst [, fmt])  -> true; the format from dst's extension unless given
//   image.load(name)                 -> an image: img.width, img.height, img:pixel(x, y)
//   image.save(img, name [, fmt])    -> true
//   image.list()                     -> the store's file names, in order
// Formats are named "png", "bmp", "tga", "xcf". Failures of convert, load and save are Lua
// errors. No C++ object with a destructor is alive when an error is raised: pictures live in
// userdata, which the collector releases.
#include <new>

#include "boot/host/formats.h"
#include "boot/host/machine.h"
#include "boot/lua/image_lib.h"
#include "boot/kernel/libc.h"
#include "codec/image.h"
#include "lua.hpp"
#include "runtime/bnfs.h"
#include "runtime/host.h"

namespace boot {
namespace {

const char kImageType[] = "image";
const char kFormats[] = "png, bmp, tga or xcf";

struct LuaImage {
  bn::png::Image image;
  bool alive;
};

LuaImage* new_image(lua_State* L) {
  void* memory = lua_newuserdatauv(L, sizeof(LuaImage), 0);
  LuaImage* img = new (memory) LuaImage();
  img->alive = true;
  luaL_setmetatable(L, kImageType);
  return img;
}

LuaImage* check_image(lua_State* L, int index) {
  LuaImage* img = static_cast<LuaImage*>(luaL_checkudata(L, index, kImageType));
  if (!img->alive) luaL_argerror(L, index, "the image has been released");
  return img;
}

void release(LuaImage* img) {
  if (img->alive) {
    img->alive = false;
    img->~LuaImage();
  }
}

int release_image(lua_State* L) {
  release(static_cast<LuaImage*>(luaL_checkudata(L, 1, kImageType)));
  return 0;
}

// The format argument at index, or the one the name's extension says.
int target_format(lua_State* L, int index, const char* name) {
  if (!lua_isnoneornil(L, index)) {
    const char* given = luaL_checkstring(L, index);
    const int f = format_by_name(given);
    if (f == 0) luaL_error(L, "unknown image format '%s' (%s)", given, kFormats);
    return f;
  }
  const int f = format_by_extension(name);
  if (f == 0) luaL_error(L, "cannot tell the image format of '%s' from its name; give one (%s)", name, kFormats);
  return f;
}

// Pushes why name could not be loaded.
void push_load_failure(lua_State* L, const char* name) {
  HostFileInfo info;
  const int f = detect_file_format(name);
  if (!host_store().lookup(name, &info)) lua_pushfstring(L, "cannot read '%s': no such file", name);
  else if (f == 0) lua_pushfstring(L, "'%s' is not an image (PNG, BMP, TGA or XCF)", name);
  else lua_pushfstring(L, "'%s' is recognised as %s but could not be decoded", name, format_name(f));
}

// Loads name into a new image userdata on the stack, or raises the reason.
LuaImage* load_or_raise(lua_State* L, const char* name) {
  LuaImage* img = new_image(L);
  if (!bn::png::load_file(name, img->image)) {
    luaL_where(L, 1);
    push_load_failure(L, name);
    lua_concat(L, 2);
    lua_error(L);
  }
  return img;
}

void save_or_raise(lua_State* L, int format, const char* name, const LuaImage* img) {
  if (!save_image(format, name, img->image)) {
    luaL_error(L, "'%s' could not be written as %s (the store is full, or the picture too large for it)", name,
               format_name(format));
  }
}

int info(lua_State* L) {
  const char* name = luaL_checkstring(L, 1);
  uint32_t width = 0, height = 0;
  bool loaded = false;
  const int f = detect_file_format(name);
  {
    bn::png::Image image;
    loaded = f != 0 && bn::png::load_file(name, image);
    width = image.width;
    height = image.height;
  }
  if (!loaded) {
    lua_pushnil(L);
    push_load_failure(L, name);
    return 2;
  }
  lua_pushstring(L, format_name(f));
  lua_pushinteger(L, width);
  lua_pushinteger(L, height);
  return 3;
}

int convert(lua_State* L) {
  const char* src = luaL_checkstring(L, 1);
  const char* dst = luaL_checkstring(L, 2);
  const int format = target_format(L, 3, dst);
  LuaImage* img = load_or_raise(L, src);
  save_or_raise(L, format, dst, img);
  release(img);  // the pixels go now, not at the next collection
  lua_pushboolean(L, 1);
  return 1;
}

int load(lua_State* L) {
  load_or_raise(L, luaL_checkstring(L, 1));
  return 1;
}

int save(lua_State* L) {
  const LuaImage* img = check_image(L, 1);
  const char* name = luaL_checkstring(L, 2);
  save_or_raise(L, target_format(L, 3, name), name, img);
  lua_pushboolean(L, 1);
  return 1;
}

int list(lua_State* L) {
  const Store& store = host_store();
  lua_createtable(L, store.count(), 0);
  for (int i = 0; i < store.count(); i++) {
    lua_pushstring(L, store.name(i));
    lua_rawseti(L, -2, i + 1);
  }
  return 1;
}

// img:pixel(x, y) -> r, g, b, a; x and y count from 0 at the top left.
int pixel(lua_State* L) {
  const LuaImage* img = check_image(L, 1);
  const lua_Integer x = luaL_checkinteger(L, 2), y = luaL_checkinteger(L, 3);
  const bn::png::Image& image = img->image;
  if (x < 0 || y < 0 || x >= image.width || y >= image.height) {
    return luaL_error(L, "pixel (%d, %d) is outside the %dx%d image", static_cast<int>(x), static_cast<int>(y),
                      static_cast<int>(image.width), static_cast<int>(image.height));
  }
  const uint8_t* p = image.pixels.data() + (static_cast<size_t>(y) * image.width + static_cast<size_t>(x)) * 4;
  for (int i = 0; i < 4; i++) lua_pushinteger(L, p[i]);
  return 4;
}

int image_index(lua_State* L) {
  const LuaImage* img = check_image(L, 1);
  const char* key = luaL_checkstring(L, 2);
  if (strcmp(key, "width") == 0) lua_pushinteger(L, img->image.width);
  else if (strcmp(key, "height") == 0) lua_pushinteger(L, img->image.height);
  else if (strcmp(key, "pixel") == 0) lua_pushcfunction(L, pixel);
  else lua_pushnil(L);
  return 1;
}

int image_tostring(lua_State* L) {
  const LuaImage* img = check_image(L, 1);
  lua_pushfstring(L, "image %dx%d", static_cast<int>(img->image.width), static_cast<int>(img->image.height));
  return 1;
}

const luaL_Reg kImageMethods[] = {{"__index", image_index}, {"__gc", release_image},
                                  {"__tostring", image_tostring}, {nullptr, nullptr}};
const luaL_Reg kFunctions[] = {{"info", info}, {"convert", convert}, {"load", load},
                               {"save", save}, {"list", list}, {nullptr, nullptr}};

}  // namespace

const bn::png::Image& lua_check_image(lua_State* L, int index) { return check_image(L, index)->image; }

const bn::png::Image& lua_image_or_file(lua_State* L, int index) {
  if (lua_type(L, index) == LUA_TSTRING) return load_or_raise(L, lua_tostring(L, index))->image;
  return check_image(L, index)->image;
}

}  // namespace boot

extern "C" int luaopen_image(lua_State* L) {
  luaL_newmetatable(L, boot::kImageType);
  luaL_setfuncs(L, boot::kImageMethods, 0);
  lua_pop(L, 1);
  luaL_newlib(L, boot::kFunctions);
  return 1;
}
