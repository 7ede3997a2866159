// Internals of the TGA reader shared with its tests and its visitor (codec/visitor.h): the
// header as read, the pixel converters and the pixel step that places converted values by the
// image's origin.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "codec/cpu/cpu.h"

namespace bn {
namespace png {

// The 18-byte header's fields, widened.
struct TgaHeader {
  uint32_t id_length;
  uint32_t map_type;
  uint32_t image_type;
  uint32_t map_first;
  uint32_t map_length;
  uint32_t map_entry_bits;
  uint32_t width;
  uint32_t height;
  uint32_t depth;
  uint8_t descriptor;
};

// The colour map as RGBA bytes packed in memory order; a stored index i selects entry
// i - first, and must lie in first .. first + length - 1.
struct TgaColourMap {
  const uint32_t* rgba;
  uint32_t first;
  uint32_t length;
};

// Converts count stored values, one after another from src, into count RGBA8 pixels at out.
// False when a colour-map index lies outside the map.
typedef bool (*TgaConvert)(const uint8_t* src, size_t count, const TgaColourMap& map, uint8_t* out);

// The converter for a base type (1 colour-mapped, 2 true colour, 3 grey), pixel depth and
// attribute bit count; null for a combination the reader does not handle.
TgaConvert tga_converter(uint32_t base_type, uint32_t depth, uint32_t attribute_bits);

// count pixels of blue, green, red, alpha to red, green, blue, alpha (out overlaps no input),
// in the form this processor runs best; its forms, best first (codec/cpu/cpu.h), each for at
// least kSwap32MinPixels pixels (a whole AVX2 register), held to swap_red_blue32.
void bgra32_to_rgba8(const uint8_t* src, size_t count, uint8_t* out);
typedef void (*Swap32RowFn)(const uint8_t* src, size_t count, uint8_t* out);
const size_t kSwap32MinPixels = 8;
const size_t kSwap32VariantCount = 3;
extern const Variant<Swap32RowFn> kSwap32Variants[kSwap32VariantCount];

// 5-bit channel to 8 bits, rounding down: v * 255 / 31.
uint8_t tga_scale5(uint32_t v);

// The pixel step shared by the uncompressed and the run-length decoders. Pixel n in stored
// order has stored column n mod width and stored row n / width; descriptor bit 4 mirrors the
// column, and without bit 5 rows count from the bottom. Values may cross rows.
class TgaPixelWriter {
 public:
  TgaPixelWriter(uint8_t* out, uint32_t width, uint32_t height, uint8_t descriptor, uint32_t bytes_per_pixel,
                 TgaConvert convert, const TgaColourMap& map);

  // count stored values from src, at the next pixel numbers. False, and nothing counted, when
  // fewer than count pixels remain; false when an index is out of range.
  bool put_values(const uint8_t* src, uint64_t count);
  // One stored value repeated count times.
  bool put_run(const uint8_t* src, uint64_t count);

  uint64_t remaining() const { return total_ - next_; }
  // After an index out of range: the stored value that holds it (null before any).
  const uint8_t* refused_value() const { return refused_; }

 private:
  uint8_t* place(uint64_t n, uint32_t run) const;
  const uint8_t* find_refused(const uint8_t* src, uint32_t count) const;

  uint8_t* out_;
  uint32_t width_;
  uint32_t height_;
  bool right_to_left_;
  bool top_down_;
  uint32_t bytes_per_pixel_;
  TgaConvert convert_;
  TgaColourMap map_;
  uint64_t next_;
  uint64_t total_;
  const uint8_t* refused_;
};

}  // namespace png
}  // namespace bn
