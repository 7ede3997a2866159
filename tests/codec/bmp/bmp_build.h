// Hand-built BMP files for the reader's tests.
#pragma once
#include <cstdint>
#include <vector>

namespace bmptest {

inline void put16(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  if (b.size() < at + 2) b.resize(at + 2, 0);
  b[at] = v & 0xFF;
  b[at + 1] = (v >> 8) & 0xFF;
}
inline void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  if (b.size() < at + 4) b.resize(at + 4, 0);
  for (int i = 0; i < 4; i++) b[at + i] = (v >> (8 * i)) & 0xFF;
}

// The fields of one file. Masks go at 54, 58, 62, 66 (inside headers of 52 bytes and more,
// right after a 40-byte one); the palette follows the header and any masks; the pixels follow
// the palette unless pixel_offset says otherwise.
struct BmpFields {
  uint32_t header_size = 40;
  int32_t width = 1;
  int32_t height = 1;
  uint32_t planes = 1;
  uint32_t bits = 24;
  uint32_t compression = 0;
  uint32_t colours_used = 0;
  std::vector<uint32_t> masks;
  std::vector<uint8_t> palette;
  std::vector<uint8_t> pixels;
  int64_t pixel_offset = -1;
};

inline std::vector<uint8_t> build(const BmpFields& f) {
  std::vector<uint8_t> b(14, 0);
  b[0] = 'B';
  b[1] = 'M';
  put32(b, 14, f.header_size);
  if (f.header_size == 12) {
    put16(b, 18, static_cast<uint32_t>(f.width));
    put16(b, 20, static_cast<uint32_t>(f.height));
    put16(b, 22, f.planes);
    put16(b, 24, f.bits);
  } else {
    b.resize(14 + f.header_size, 0);
    put32(b, 18, static_cast<uint32_t>(f.width));
    put32(b, 22, static_cast<uint32_t>(f.height));
    put16(b, 26, f.planes);
    put16(b, 28, f.bits);
    put32(b, 30, f.compression);
    put32(b, 46, f.colours_used);
    for (size_t i = 0; i < f.masks.size(); i++) put32(b, 54 + 4 * i, f.masks[i]);
  }
  b.insert(b.end(), f.palette.begin(), f.palette.end());
  const size_t at = b.size();
  b.insert(b.end(), f.pixels.begin(), f.pixels.end());
  put32(b, 10, f.pixel_offset < 0 ? static_cast<uint32_t>(at) : static_cast<uint32_t>(f.pixel_offset));
  put32(b, 2, static_cast<uint32_t>(b.size()));
  return b;
}

// Palette entries (blue, green, red, x) from RGB triples; core headers use 3-byte entries.
inline std::vector<uint8_t> palette(const std::vector<std::vector<uint8_t>>& rgb, bool core = false,
                                    uint8_t fourth = 0) {
  std::vector<uint8_t> p;
  for (const auto& c : rgb) {
    p.push_back(c[2]);
    p.push_back(c[1]);
    p.push_back(c[0]);
    if (!core) p.push_back(fourth);
  }
  return p;
}

}  // namespace bmptest
