// The bn::png interface: decode PNG (animated too), BMP, TGA and GIMP XCF into straight-alpha
// RGBA8, and write PNG, BMP, TGA and XCF. Every function answers a bool (detect_format a code);
// nothing throws, and a failed load leaves the Image empty.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "crt/vector.h"

namespace bn {
namespace png {

// Rows top to bottom, pixels left to right, 4 bytes each (red, green, blue, alpha), no row
// padding, straight alpha. Empty: width = height = 0 and no pixel storage.
struct Image {
  uint32_t width = 0;
  uint32_t height = 0;
  bn::vector<uint8_t> pixels;
};

enum ImageFormat : int {
  None = 0,
  Png = 1,
  Bmp = 2,
  Tga = 3,
  Xcf = 4,
};

extern const uint8_t kSignature[8];      // 89 50 4E 47 0D 0A 1A 0A
extern const uint8_t kXcfMagic[9];       // "gimp xcf "

// TGA layout shared by the format test, the reader and the writer: an 18-byte header first, and
// in a TGA 2.0 file a 26-byte footer last: extension area offset (u32), developer directory
// offset (u32), kTgaFooterText, a zero byte.
constexpr uint32_t kTgaHeaderSize = 18;
constexpr uint32_t kTgaFooterSize = 26;
constexpr uint32_t kTgaFooterTextAt = 8;  // from the start of the footer
constexpr uint32_t kTgaFooterTextSize = 17;
extern const uint8_t kTgaFooterText[kTgaFooterTextSize];  // "TRUEVISION-XFILE."

int detect_format(const uint8_t* data, size_t size);

bool load_memory(const uint8_t* data, size_t size, Image& image);
bool load_file(const char* path, Image& image);

bool save_rgba8_file(const char* path, const uint8_t* rgba, int width, int height);
bool save_png_rgba8_file(const char* path, const uint8_t* rgba, int width, int height);
bool save_bmp_rgba8_file(const char* path, const uint8_t* rgba, int width, int height);
bool save_tga_rgba8_file(const char* path, const uint8_t* rgba, int width, int height);
bool save_xcf_rgba8_file(const char* path, const uint8_t* rgba, int width, int height);

}  // namespace png
}  // namespace bn
