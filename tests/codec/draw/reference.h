// Drawing as its definitions say, a destination pixel at a time, for the tests to hold the
// library's rows to: no scratch, no tables, no vector forms.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "codec/draw/draw.h"

namespace drawref {

using bn::draw::Blend;
using bn::draw::Filter;
using bn::draw::PixelFormat;
using bn::draw::Rect;

struct Pic {
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> rgba;
  bn::draw::Picture picture() const { return {rgba.data(), rgba.size(), width, height, uint64_t(width) * 4}; }
  const uint8_t* at(int64_t x, int64_t y) const { return rgba.data() + 4 * (y * int64_t(width) + x); }
};

// A surface with a pitch of a few bytes more than its rows, so that writes past a row show.
struct Screen {
  PixelFormat format;
  uint32_t width = 0, height = 0;
  uint64_t pitch = 0;
  std::vector<uint8_t> bytes;
  Screen(PixelFormat f, uint32_t w, uint32_t h, uint32_t seed);
  bn::draw::Surface surface() { return {bytes.data(), bytes.size(), width, height, pitch, format}; }
  uint8_t* at(int64_t x, int64_t y) { return bytes.data() + y * pitch + x * bn::draw::bytes_per_pixel(format); }
};

// One destination pixel as red, green, blue and its fourth byte (255 where it has none), and back.
std::array<int, 4> read_pixel(PixelFormat format, const uint8_t* p);
void write_pixel(PixelFormat format, uint8_t* p, const std::array<int, 4>& v);

// Pixel (x, y) of clip (x0, y0, x1, y1) drawn from `from` of the picture scaled to `to`.
void draw(Screen& screen, const Pic& pic, const Rect& from, const Rect& to, const std::array<int64_t, 4>& clip,
          Blend blend, Filter filter);
void tiles(Screen& screen, const Pic& pic, int64_t ox, int64_t oy, const std::array<int64_t, 4>& clip, Blend blend);

// Weighted taps (source index, weight) of destination pixel i of d from a source of s pixels.
std::vector<std::pair<int64_t, int>> smooth_weights(int64_t i, int64_t s, int64_t d);

}  // namespace drawref
