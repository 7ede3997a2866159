// Hand-built TGA files for the reader's tests.
#pragma once
#include <cstdint>
#include <utility>
#include <vector>

namespace tgatest {

using Bytes = std::vector<uint8_t>;

struct TgaFields {
  uint8_t id_length = 0;
  uint8_t map_type = 0;
  uint8_t image_type = 2;
  uint16_t map_first = 0;
  uint16_t map_length = 0;
  uint8_t map_entry_bits = 0;
  uint16_t width = 1;
  uint16_t height = 1;
  uint8_t depth = 24;
  uint8_t descriptor = 0;
  Bytes map;   // colour-map bytes, after the id field
  Bytes data;  // pixel data or packets
};

inline Bytes build(const TgaFields& f) {
  Bytes b(18, 0);
  b[0] = f.id_length;
  b[1] = f.map_type;
  b[2] = f.image_type;
  b[3] = f.map_first & 0xFF;
  b[4] = f.map_first >> 8;
  b[5] = f.map_length & 0xFF;
  b[6] = f.map_length >> 8;
  b[7] = f.map_entry_bits;
  b[12] = f.width & 0xFF;
  b[13] = f.width >> 8;
  b[14] = f.height & 0xFF;
  b[15] = f.height >> 8;
  b[16] = f.depth;
  b[17] = f.descriptor;
  b.resize(18 + f.id_length, 0x5A);
  b.insert(b.end(), f.map.begin(), f.map.end());
  b.insert(b.end(), f.data.begin(), f.data.end());
  return b;
}

inline Bytes with_footer(Bytes b) {
  const char* text = "TRUEVISION-XFILE.";
  b.insert(b.end(), 8, 0);  // extension and developer offsets
  b.insert(b.end(), text, text + 17);
  b.push_back(0);
  return b;
}

inline TgaFields truecolour(uint16_t w, uint16_t h, uint8_t descriptor, Bytes data) {
  TgaFields f;
  f.width = w;
  f.height = h;
  f.descriptor = descriptor;
  f.data = std::move(data);
  return f;
}

// Colour-mapped, 8-bit indices, 24-bit entries (i*10, i*10+1, i*10+2) for i = 0 .. length-1.
inline TgaFields mapped(uint16_t first, uint16_t length, Bytes indices, uint8_t type = 1) {
  TgaFields f;
  f.map_type = 1;
  f.image_type = type;
  f.map_first = first;
  f.map_length = length;
  f.map_entry_bits = 24;
  f.depth = 8;
  f.width = static_cast<uint16_t>(indices.size());
  for (uint16_t i = 0; i < length; i++) {
    f.map.push_back(static_cast<uint8_t>(i * 10 + 2));
    f.map.push_back(static_cast<uint8_t>(i * 10 + 1));
    f.map.push_back(static_cast<uint8_t>(i * 10));
  }
  f.data = std::move(indices);
  return f;
}

}  // namespace tgatest
