// What the PNG chunk walk learns from a file, handed to the frame decoder and the animation
// composer. Plain records: the spans point into the reader's copy of the file and own nothing.
#pragma once
#include <stdint.h>

#include "crt/vector.h"

namespace bn {
namespace png {

// IHDR colour types: the sum of 1 (palette used), 2 (colour) and 4 (alpha channel) where the
// combination is allowed.
constexpr uint32_t kColorGray = 0;
constexpr uint32_t kColorRgb = 2;
constexpr uint32_t kColorPalette = 3;
constexpr uint32_t kColorGrayAlpha = 4;
constexpr uint32_t kColorRgba = 6;

// IHDR is the first chunk: its data follows the 8-byte signature and the chunk's length and
// type, so its fields lie at fixed offsets in the file.
constexpr uint64_t kIhdrDataOffset = 16;

// IHDR, each one-byte field widened.
struct Header {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t bit_depth = 0;
  uint32_t color_type = 0;  // kColorGray, kColorRgb, kColorPalette, kColorGrayAlpha or kColorRgba
  uint32_t compression = 0;
  uint32_t filter = 0;
  uint32_t interlace = 0;  // 0 none, 1 Adam7
};

struct ParsedPng {
  struct Frame {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t x_offset = 0;
    uint32_t y_offset = 0;
    uint32_t dispose_op = 0;  // read and range-checked, never applied
    uint32_t blend_op = 0;    // 0 replace, 1 over
    bool includes_default_image = false;  // the IDAT image is this frame's data
    bn::vector<ByteSpan> data;
    uint64_t offset = 0;  // of its fcTL chunk in the file, where a refusal about the frame points
  };

  Header header;
  bool has_header = false;
  bool has_end = false;
  bool is_animated = false;  // an acTL was taken
  uint32_t num_frames = 0;   // as acTL declares it
  uint64_t idat_size = 0;    // sum of all IDAT payload lengths
  bn::vector<uint8_t> palette;       // raw PLTE, 3 bytes an entry
  bn::vector<uint8_t> transparency;  // raw tRNS
  bn::vector<ByteSpan> idat;
  bn::vector<Frame> frames;  // in fcTL order
  // The reader's copy of the file, which the spans point into: a span's offset in the file is
  // its distance from here, so that a refusal can say where its data lies.
  const uint8_t* file = nullptr;
};

// Colour information for the pixel conversion. Keys are the 16-bit tRNS values as stored, also
// for 8-bit images (where a key above 255 then never matches).
struct DecodeTables {
  bn::vector<uint8_t> palette_rgba;  // 4 bytes an entry; empty unless kColorPalette
  uint32_t gray_key = 0;
  uint32_t red_key = 0;
  uint32_t green_key = 0;
  uint32_t blue_key = 0;
  bool has_gray_key = false;
  bool has_rgb_key = false;
};

}  // namespace png
}  // namespace bn
