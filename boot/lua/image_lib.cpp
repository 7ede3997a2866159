// The image library as Lua sees it, over the bn::png interface:
//   image.info(name)                 -> format, width, height; or nil and a message
//   image.convert(src, dst [, fmt])  -> true; the format from dst's extension unless given
//   image.load(name)                 -> an image: img.width, img.height, img:pixel(x, y)
//   image.save(img, name [, fmt])    -> true
//   image.list()                     -> the store's file names, in order
// Formats are named "png", "bmp", "tga", "xcf". Failures of convert, load and save are Lua
// errors. No C++ object with a destructor is alive when an error is raised: pictures live in
// userdata, which the collector releases. Every failure says why, in the words bnimg uses: the
// reader's or writer's own reason ("'x.png': png: IDAT: CRC mismatch at byte 8231"), else what
// the file layer says.
#include <new>
#include <string.h>

#include "boot/host/image_file.h"
#include "boot/host/machine.h"
#include "boot/lua/image_lib.h"
#include "boot/lua/store_names.h"
#include "codec/formats.h"
#include "codec/image.h"
#include "codec/refusal.h"
#include "crt/errno.h"
#include "lua.hpp"
#include "runtime/bnfs.h"

namespace boot {
namespace {

const char kImageType[] = "image";

// "png, bmp, tga or xcf", from the library's table.
const char* format_names() {
  static char names[64] = "";
  if (names[0] == '\0') format_list(names, sizeof names, false);
  return names;
}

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
const bn::png::FormatEntry& target_format(lua_State* L, int index, const char* name) {
  if (!lua_isnoneornil(L, index)) {
    const char* given = luaL_checkstring(L, index);
    const bn::png::FormatEntry* f = bn::png::format_named(given);
    if (f == nullptr) luaL_error(L, "unknown image format '%s' (%s)", given, format_names());
    return *f;
  }
  const bn::png::FormatEntry* f = bn::png::format_of_path(name);
  if (f == nullptr) {
    luaL_error(L, "cannot tell the image format of '%s' from its name; give one (%s)", name, format_names());
  }
  return *f;
}

// Raises the message on top of the stack, with the caller's position in front.
[[noreturn]] void raise(lua_State* L) {
  luaL_where(L, 1);
  lua_insert(L, -2);
  lua_concat(L, 2);
  lua_error(L);
  __builtin_unreachable();
}

bool is_console_name(const char* name) {
  return strcmp(name, BNFS_STDIN_NAME) == 0 || strcmp(name, BNFS_STDOUT_NAME) == 0 ||
         strcmp(name, BNFS_STDERR_NAME) == 0;
}

// Pushes why name cannot be the name of an image file to read or write (doing: "read",
// "write") and answers true; false when it can be. The file layer would open a console stream
// for a reserved name, and refuse a longer name. (A name to write has passed the store's rule,
// which has the same limit, already.)
bool push_name_refusal(lua_State* L, const char* name, const char* doing) {
  if (is_console_name(name)) {
    lua_pushfstring(L, "cannot %s '%s': it is the name of a console stream, not of a file", doing, name);
    return true;
  }
  if (strnlen(name, BNFS_NAME_MAX + 1) > BNFS_NAME_MAX) {
    lua_pushfstring(L, "cannot %s '%s': the name is longer than %d bytes", doing, name, BNFS_NAME_MAX);
    return true;
  }
  return false;
}

const char* check_name(lua_State* L, int index, const char* doing) {
  const char* name = luaL_checkstring(L, index);
  if (push_name_refusal(L, name, doing)) raise(L);
  return name;
}

// What the library recorded for the call just made, copied before the next call replaces it;
// reason is null when it recorded nothing.
bn::png::Refusal last_refusal() {
#if BN_REFUSAL_REASONS
  const bn::png::Refusal* r = bn_last_refusal();
  if (r != nullptr) return *r;
#endif
  return bn::png::Refusal();
}

// " (the machine's heap holds N bytes, about M of them free)", for a refused allocation.
void push_heap_room(lua_State* L) {
  const AllocatorStats& heap = host_heap().stats();
  lua_pushfstring(L, " (the machine's heap holds %I bytes, about %I of them free)", static_cast<lua_Integer>(heap.capacity),
                  static_cast<lua_Integer>(heap.capacity - heap.live_bytes));
}

// Pushes "'name': REASON", the reader's or writer's reason as bnimg words it; a refused
// allocation also says how much room the machine's heap has.
void push_refusal(lua_State* L, const char* name, const bn::png::Refusal& refusal, const char* format) {
  char text[256] = "";
#if BN_REFUSAL_REASONS
  bn::png::format_refusal(refusal, format, text, sizeof text);
  if (bn::png::is_allocation_refusal(refusal)) {
    lua_pushfstring(L, "'%s': %s", name, text);
    push_heap_room(L);
    lua_concat(L, 2);
    return;
  }
#endif
  lua_pushfstring(L, "'%s': %s", name, text);
}

// Pushes why name could not be loaded: the reader's reason, else why the file could not be
// read or is no image.
void push_load_failure(lua_State* L, const char* name, const ImageRead& r) {
  char formats[64];
  if (r.refusal.reason != nullptr) {
    push_refusal(L, name, r.refusal, r.format->name);
  } else if (r.error == BN_ENOMEM) {
    lua_pushfstring(L, "cannot read '%s': no room for its %I bytes", name, static_cast<lua_Integer>(r.size));
    push_heap_room(L);
    lua_concat(L, 2);
  } else if (r.error != 0) {
    lua_pushfstring(L, "cannot read '%s': %s", name, strerror(r.error));
  } else if (r.format == nullptr) {
    format_list(formats, sizeof formats, true);
    lua_pushfstring(L, "'%s' is not an image (%s)", name, formats);
  } else {
    lua_pushfstring(L, "'%s' is recognised as %s but could not be decoded", name, r.format->name);
  }
}

// Loads name into a new image userdata on the stack, or raises the reason.
LuaImage* load_or_raise(lua_State* L, const char* name) {
  LuaImage* img = new_image(L);
  const ImageRead r = read_image(name, img->image);
  if (!r.ok) {
    push_load_failure(L, name, r);
    raise(L);
  }
  return img;
}

// A store the host refused: how much room it has left.
void push_store_room(lua_State* L) {
  const AllocatorStats& store = host_store().memory().stats();
  lua_pushfstring(L, " (the store holds %I bytes, about %I of them free)", static_cast<lua_Integer>(store.capacity),
                  static_cast<lua_Integer>(store.capacity - store.live_bytes));
}

void save_or_raise(lua_State* L, const bn::png::FormatEntry& format, const char* name, const LuaImage* img) {
  bn_errno = 0;
  if (save_image(format, name, img->image)) return;
  const bn::png::Refusal refusal = last_refusal();
  if (refusal.reason != nullptr) {
    push_refusal(L, name, refusal, format.name);
    raise(L);
  }
  // Not the writer's refusal: the file layer's, which bn_errno names.
  lua_pushfstring(L, "'%s' could not be written as %s", name, format.name);
  int parts = 1;
  if (bn_errno != 0) {
    lua_pushfstring(L, ": %s", strerror(bn_errno));
    parts++;
  }
  if (bn_errno == BN_EIO) {
    push_store_room(L);
    parts++;
  }
  lua_concat(L, parts);
  raise(L);
}

int info(lua_State* L) {
  const char* name = luaL_checkstring(L, 1);
  if (push_name_refusal(L, name, "read")) {
    lua_pushnil(L);
    lua_insert(L, -2);
    return 2;
  }
  uint32_t width = 0, height = 0;
  ImageRead r;
  {
    bn::png::Image image;
    r = read_image(name, image);
    width = image.width;
    height = image.height;
  }
  if (!r.ok) {
    lua_pushnil(L);
    push_load_failure(L, name, r);
    return 2;
  }
  lua_pushstring(L, r.format->name);
  lua_pushinteger(L, width);
  lua_pushinteger(L, height);
  return 3;
}

int convert(lua_State* L) {
  const char* src = check_name(L, 1, "read");
  checked_store_name(L, 2);
  const char* dst = check_name(L, 2, "write");
  const bn::png::FormatEntry& format = target_format(L, 3, dst);
  LuaImage* img = load_or_raise(L, src);
  save_or_raise(L, format, dst, img);
  release(img);  // the pixels go now, not at the next collection
  lua_pushboolean(L, 1);
  return 1;
}

int load(lua_State* L) {
  load_or_raise(L, check_name(L, 1, "read"));
  return 1;
}

int save(lua_State* L) {
  const LuaImage* img = check_image(L, 1);
  checked_store_name(L, 2);
  const char* name = check_name(L, 2, "write");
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
    return luaL_error(L, "pixel (%I, %I) is outside the %Ix%I image", x, y, static_cast<lua_Integer>(image.width),
                      static_cast<lua_Integer>(image.height));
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
  lua_pushfstring(L, "image %Ix%I", static_cast<lua_Integer>(img->image.width),
                  static_cast<lua_Integer>(img->image.height));
  return 1;
}

const luaL_Reg kImageMethods[] = {{"__index", image_index}, {"__gc", release_image},
                                  {"__tostring", image_tostring}, {nullptr, nullptr}};
const luaL_Reg kFunctions[] = {{"info", info}, {"convert", convert}, {"load", load},
                               {"save", save}, {"list", list}, {nullptr, nullptr}};

}  // namespace

const bn::png::Image& lua_check_image(lua_State* L, int index) { return check_image(L, index)->image; }

const bn::png::Image& lua_image_or_file(lua_State* L, int index) {
  if (lua_type(L, index) == LUA_TSTRING) return load_or_raise(L, check_name(L, index, "read"))->image;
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
