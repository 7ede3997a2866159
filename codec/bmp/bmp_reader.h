// Internals of the BMP reader shared with its tests and its visitor (codec/visitor.h): the
// headers as read, the bit-field sample scaling and the row converters. Each converter turns
// one stored row of width pixels into RGBA8.
#pragma once
#include <stddef.h>
#include <stdint.h>

namespace bn {
namespace png {

// The file header's and the core or information header's fields the reader uses, widened.
struct BmpHeader {
  uint32_t header_size;
  uint32_t pixel_offset;
  uint32_t width;
  uint64_t rows;
  bool top_down;
  bool core;  // the OS/2 core header: its fields sit elsewhere
  uint32_t planes;
  uint32_t bits_per_pixel;
  uint32_t compression;
  uint32_t colours_used;
};

// One channel of a bit-field pixel, scaled from 0..2^n-1 (n = set bits of mask) to 0..255 with
// rounding; 0 when the mask is 0. Masks with gaps are not detected and go through the same
// formula, keeping its low 8 bits.
uint8_t scale_masked_sample(uint32_t value, uint32_t mask);

// Channel masks of a 16- or 32-bit image, after the default masks are applied.
struct BmpMasks {
  uint32_t red;
  uint32_t green;
  uint32_t blue;
  uint32_t alpha;
};

// Palette of an indexed image: colours packed as RGBA bytes in memory order. Only the first
// 256 entries can ever be selected (8 bits per pixel at most); count is the number the file
// declares, and an index at or beyond it fails the load.
struct BmpPalette {
  uint32_t rgba[256];
  uint64_t count;
};

// Indexed rows: false when an index lies beyond the palette.
bool bmp_row_indexed1(const uint8_t* src, uint32_t width, const BmpPalette& palette, uint8_t* out);
bool bmp_row_indexed4(const uint8_t* src, uint32_t width, const BmpPalette& palette, uint8_t* out);
bool bmp_row_indexed8(const uint8_t* src, uint32_t width, const BmpPalette& palette, uint8_t* out);

// Where in a row the first index beyond the palette lies, as a byte of the row; called after an
// indexed row converter failed, to say where.
uint64_t bmp_index_outside(const uint8_t* src, uint32_t width, uint32_t bits_per_pixel, const BmpPalette& palette);

// 24 bits: blue, green, red; opaque.
void bmp_row_bgr24(const uint8_t* src, uint32_t width, uint8_t* out);

// Bit-field rows. The converter is prepared once per image from the masks; convert() returns
// the OR of the alpha bytes it wrote, for the 32-bit all-zero-alpha rule.
class BmpMaskedRows {
 public:
  BmpMaskedRows(const BmpMasks& masks, uint32_t bits_per_pixel);
  uint8_t convert(const uint8_t* src, uint32_t width, uint8_t* out) const;

  // The reference path: scale_masked_sample on every channel of every pixel. The prepared
  // paths above must give the same bytes.
  static uint8_t convert_plain(const BmpMasks& masks, uint32_t bits_per_pixel, const uint8_t* src,
                               uint32_t width, uint8_t* out);

 private:
  enum class Kind { kBytes32, kTables, kPlain };
  uint8_t convert_bytes32(const uint8_t* src, uint32_t width, uint8_t* out) const;
  uint8_t convert_tables(const uint8_t* src, uint32_t width, uint8_t* out) const;

  BmpMasks masks_;
  uint32_t bits_;
  Kind kind_;
  // Lowest set bit of each mask (0 for a zero mask). kBytes32: every mask is 0 or eight
  // contiguous bits on a byte boundary, so a channel is (value >> low bit) & 0xFF.
  uint32_t low_bit_[4];
  // kTables: every channel's sample, (value AND mask) >> lowest bit, stays below 256, so a
  // 256-entry table per channel holds its scaled value (255 for alpha with a zero mask).
  // Index: the raw sample; bound: 256.
  uint8_t table_[4][256];
};

}  // namespace png
}  // namespace bn
