#include "codec/bytes.h"
#include "codec/pixel_rows.h"
#include "codec/tga/tga_reader.h"

namespace bn {
namespace png {

namespace {

inline void put_rgba(uint8_t* out, uint32_t rgba) { __builtin_memcpy(out, &rgba, 4); }

// 5-bit to 8-bit values, v * 255 / 31 rounded down (16 gives 131). Index: the 5-bit value;
// bound: 32. A literal, so no constructor runs before the library's first call.
const uint8_t kScale5[32] = {0, 8, 16, 24, 32, 41, 49, 57, 65, 74, 82, 90, 98, 106, 115, 123,
                             131, 139, 148, 156, 164, 172, 180, 189, 197, 205, 213, 222, 230, 238, 246, 255};

inline uint32_t rgb555(uint32_t v) {
  return kScale5[(v >> 10) & 31] | kScale5[(v >> 5) & 31] << 8 | static_cast<uint32_t>(kScale5[v & 31]) << 16;
}

bool convert_index8(const uint8_t* src, size_t count, const TgaColourMap& map, uint8_t* out) {
  for (size_t x = 0; x < count; x++) {
    const uint32_t i = static_cast<uint32_t>(src[x]) - map.first;  // below first wraps to a huge value
    if (i >= map.length) return false;
    put_rgba(out + 4 * x, map.rgba[i]);
  }
  return true;
}

bool convert_index16(const uint8_t* src, size_t count, const TgaColourMap& map, uint8_t* out) {
  for (size_t x = 0; x < count; x++) {
    const uint32_t i = static_cast<uint32_t>(load_le16(src + 2 * x)) - map.first;
    if (i >= map.length) return false;
    put_rgba(out + 4 * x, map.rgba[i]);
  }
  return true;
}

// 15 bits, or 16 bits with no attribute bit declared: opaque, bit 15 ignored.
bool convert_rgb555(const uint8_t* src, size_t count, const TgaColourMap&, uint8_t* out) {
  for (size_t x = 0; x < count; x++) put_rgba(out + 4 * x, rgb555(load_le16(src + 2 * x)) | 0xFF000000u);
  return true;
}

// 16 bits with an attribute bit: bit 15 is a one-bit alpha.
bool convert_argb1555(const uint8_t* src, size_t count, const TgaColourMap&, uint8_t* out) {
  for (size_t x = 0; x < count; x++) {
    const uint32_t v = load_le16(src + 2 * x);
    put_rgba(out + 4 * x, rgb555(v) | ((v & 0x8000) ? 0xFF000000u : 0));
  }
  return true;
}

bool convert_bgr24(const uint8_t* src, size_t count, const TgaColourMap&, uint8_t* out) {
  bgr24_to_rgba8(src, count, out);
  return true;
}

// The stored alpha is used whatever the descriptor's attribute bit count says.
bool convert_bgra32(const uint8_t* src, size_t count, const TgaColourMap&, uint8_t* out) {
  bgra32_to_rgba8(src, count, out);
  return true;
}

bool convert_grey8(const uint8_t* src, size_t count, const TgaColourMap&, uint8_t* out) {
  for (size_t x = 0; x < count; x++) put_rgba(out + 4 * x, src[x] * 0x010101u | 0xFF000000u);
  return true;
}

bool convert_grey_alpha16(const uint8_t* src, size_t count, const TgaColourMap&, uint8_t* out) {
  for (size_t x = 0; x < count; x++) {
    put_rgba(out + 4 * x, src[2 * x] * 0x010101u | static_cast<uint32_t>(src[2 * x + 1]) << 24);
  }
  return true;
}

void reverse_pixels(uint8_t* p, uint32_t count) {
  if (count < 2) return;
  for (uint32_t i = 0, j = count - 1; i < j; i++, j--) {
    uint32_t a, b;
    __builtin_memcpy(&a, p + 4 * static_cast<size_t>(i), 4);
    __builtin_memcpy(&b, p + 4 * static_cast<size_t>(j), 4);
    __builtin_memcpy(p + 4 * static_cast<size_t>(i), &b, 4);
    __builtin_memcpy(p + 4 * static_cast<size_t>(j), &a, 4);
  }
}

}  // namespace

uint8_t tga_scale5(uint32_t v) { return kScale5[v & 31]; }

TgaConvert tga_converter(uint32_t base_type, uint32_t depth, uint32_t attribute_bits) {
  if (base_type == 1 && depth == 8) return convert_index8;
  if (base_type == 1 && depth == 16) return convert_index16;
  if (base_type == 2 && depth == 15) return convert_rgb555;
  if (base_type == 2 && depth == 16) return attribute_bits == 0 ? convert_rgb555 : convert_argb1555;
  if (base_type == 2 && depth == 24) return convert_bgr24;
  if (base_type == 2 && depth == 32) return convert_bgra32;
  if (base_type == 3 && depth == 8) return convert_grey8;
  if (base_type == 3 && depth == 16) return convert_grey_alpha16;
  return nullptr;
}

TgaPixelWriter::TgaPixelWriter(uint8_t* out, uint32_t width, uint32_t height, uint8_t descriptor,
                               uint32_t bytes_per_pixel, TgaConvert convert, const TgaColourMap& map)
    : out_(out),
      width_(width),
      height_(height),
      right_to_left_((descriptor & 0x10) != 0),
      top_down_((descriptor & 0x20) != 0),
      bytes_per_pixel_(bytes_per_pixel),
      convert_(convert),
      map_(map),
      next_(0),
      total_(static_cast<uint64_t>(width) * height),
      refused_(nullptr) {}

// The first of count stored values whose colour-map index lies outside the map; the converters
// only say that one does.
const uint8_t* TgaPixelWriter::find_refused(const uint8_t* src, uint32_t count) const {
  for (uint32_t x = 0; x < count; x++) {
    const uint8_t* value = src + static_cast<size_t>(x) * bytes_per_pixel_;
    const uint32_t stored = bytes_per_pixel_ == 1 ? value[0] : load_le16(value);
    if (stored - map_.first >= map_.length) return value;  // below first wraps to a huge value
  }
  return src;
}

// Output address of the leftmost of run pixels that start at stored pixel n and stay in its
// stored row; mirrored rows put the run's last stored pixel leftmost.
uint8_t* TgaPixelWriter::place(uint64_t n, uint32_t run) const {
  const uint32_t column = static_cast<uint32_t>(n % width_);
  const uint32_t stored_row = static_cast<uint32_t>(n / width_);
  const uint32_t row = top_down_ ? stored_row : height_ - 1 - stored_row;
  const uint32_t left = right_to_left_ ? width_ - column - run : column;
  return out_ + (static_cast<uint64_t>(row) * width_ + left) * 4;
}

bool TgaPixelWriter::put_values(const uint8_t* src, uint64_t count) {
  if (count > remaining()) return false;
  while (count > 0) {
    const uint32_t column = static_cast<uint32_t>(next_ % width_);
    const uint32_t run = count < width_ - column ? static_cast<uint32_t>(count) : width_ - column;
    uint8_t* dst = place(next_, run);
    if (!convert_(src, run, map_, dst)) {
      refused_ = find_refused(src, run);
      return false;
    }
    if (right_to_left_) reverse_pixels(dst, run);
    src += static_cast<size_t>(run) * bytes_per_pixel_;
    next_ += run;
    count -= run;
  }
  return true;
}

bool TgaPixelWriter::put_run(const uint8_t* src, uint64_t count) {
  if (count > remaining()) return false;
  uint32_t rgba;
  if (!convert_(src, 1, map_, reinterpret_cast<uint8_t*>(&rgba))) {
    refused_ = src;
    return false;
  }
  while (count > 0) {
    const uint32_t column = static_cast<uint32_t>(next_ % width_);
    const uint32_t run = count < width_ - column ? static_cast<uint32_t>(count) : width_ - column;
    uint8_t* dst = place(next_, run);
    for (uint32_t i = 0; i < run; i++) __builtin_memcpy(dst + 4 * static_cast<size_t>(i), &rgba, 4);
    next_ += run;
    count -= run;
  }
  return true;
}

}  // namespace png
}  // namespace bn
