#include "codec/formats.h"

#include "codec/readers.h"

namespace bn {
namespace png {

namespace {

const char* const kPngExtensions[] = {"png", nullptr};
const char* const kBmpExtensions[] = {"bmp", nullptr};
const char* const kXcfExtensions[] = {"xcf", nullptr};
const char* const kTgaExtensions[] = {"tga", nullptr};

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// a in any case equals b, which is lower case.
bool same_name(const char* a, const char* b) {
  for (; *a != '\0' && *b != '\0'; a++, b++) {
    if (ascii_lower(*a) != *b) return false;
  }
  return *a == *b;
}

}  // namespace

// The order of the tests is the format rule: the first test that passes chooses the reader,
// whatever a later one would say.
const FormatEntry kFormats[kFormatCount] = {
    {Png, kPngName, kPngExtensions, is_png_signature, load_png_memory, save_png_rgba8_file},
    {Bmp, kBmpName, kBmpExtensions, is_bmp_magic, load_bmp_memory, save_bmp_rgba8_file},
    {Xcf, kXcfName, kXcfExtensions, is_xcf_magic, load_xcf_memory, save_xcf_rgba8_file},
    {Tga, kTgaName, kTgaExtensions, looks_like_tga, load_tga_memory, save_tga_rgba8_file},
};

const FormatEntry* format_of_bytes(const uint8_t* data, size_t size) {
  if (data == nullptr || size == 0) return nullptr;
  for (const FormatEntry& f : kFormats) {
    if (f.recognises(data, size)) return &f;
  }
  return nullptr;
}

const FormatEntry* format_of_code(int code) {
  for (const FormatEntry& f : kFormats) {
    if (f.code == code) return &f;
  }
  return nullptr;
}

const FormatEntry* format_named(const char* name) {
  if (name == nullptr) return nullptr;
  for (const FormatEntry& f : kFormats) {
    if (same_name(name, f.name)) return &f;
  }
  return nullptr;
}

const FormatEntry* format_of_path(const char* path) {
  if (path == nullptr) return nullptr;
  const char* extension = nullptr;
  for (const char* p = path; *p != '\0'; p++) {
    if (*p == '.') extension = p + 1;
    if (*p == '/') extension = nullptr;
  }
  if (extension == nullptr) return nullptr;
  for (const FormatEntry& f : kFormats) {
    for (const char* const* e = f.extensions; *e != nullptr; e++) {
      if (same_name(extension, *e)) return &f;
    }
  }
  return nullptr;
}

}  // namespace png
}  // namespace bn
