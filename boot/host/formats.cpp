#include "boot/host/formats.h"

#include "runtime/bnfs.h"
#include "runtime/host.h"

namespace boot {
namespace {

// Indexed by format number, so the order must follow the bn::png values.
const char* const kNames[] = {"none", "png", "bmp", "tga", "xcf"};
const int kLastFormat = bn::png::Xcf;

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool same_name(const char* a, const char* b) {
  for (; *a != '\0' && *b != '\0'; a++, b++) {
    // Lowers a alone; b must already be lower case, as kNames is.
    if (lower(*a) != *b) return false;
  }
  // Equal here means both strings ended together, so "pn" does not match "png".
  return *a == *b;
}

}  // namespace

const char* format_name(int format) { return format >= 0 && format <= kLastFormat ? kNames[format] : kNames[0]; }

int format_by_name(const char* name) {
  if (name == nullptr) return 0;
  for (int f = 1; f <= kLastFormat; f++) {
    if (same_name(name, kNames[f])) return f;
  }
  return 0;
}

int format_by_extension(const char* path) {
  const char* dot = nullptr;
  for (const char* p = path; *p != '\0'; p++) {
    if (*p == '.') dot = p;
    // A dot in a folder name does not count: "a.b/c" has no extension, while "a.png.tga" gives
    // tga.
    if (*p == '/') dot = nullptr;
  }
  return dot == nullptr ? 0 : format_by_name(dot + 1);
}

// The store's bytes are looked at in place: no copy, so a file too large to copy a second time
// is still recognised.
int detect_file_format(const char* name) {
  HostFileInfo info = {};
  if (bn_host_file_lookup(name, &info) == 0) return 0;
  return bn::png::detect_format(static_cast<const uint8_t*>(bn_host_pointer(info.address)), info.size);
}

bool save_image(int format, const char* name, const bn::png::Image& image) {
  const uint8_t* px = image.pixels.data();
  const int w = static_cast<int>(image.width), h = static_cast<int>(image.height);
  switch (format) {
    case bn::png::Png: return bn::png::save_png_rgba8_file(name, px, w, h);
    case bn::png::Bmp: return bn::png::save_bmp_rgba8_file(name, px, w, h);
    case bn::png::Tga: return bn::png::save_tga_rgba8_file(name, px, w, h);
    case bn::png::Xcf: return bn::png::save_xcf_rgba8_file(name, px, w, h);
    default: return false;
  }
}

}  // namespace boot
