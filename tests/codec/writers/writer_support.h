// Helpers for the writer tests: pictures, the file a writer left in the simulated store, and a
// small independent walk of a written PNG (chunks, stored blocks, filtered rows).
#pragma once
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "codec/image.h"
#include "tests/codec/file_layer_hooks.h"
#include "tests/support/test_support.h"

namespace writertest {

using Bytes = std::vector<uint8_t>;
using Saver = bool (*)(const char*, const uint8_t*, int, int);

// The four writers, by the extension of the files they write.
struct Format {
  const char* ext;
  Saver save;
};
inline const Format kFormats[] = {
    {"png", bn::png::save_png_rgba8_file},
    {"bmp", bn::png::save_bmp_rgba8_file},
    {"tga", bn::png::save_tga_rgba8_file},
    {"xcf", bn::png::save_xcf_rgba8_file},
};

// A fresh host, and no file-layer hooks left from another test.
class HookedHostTest : public bntest::HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    bntest::reset_hooks();
  }
  void TearDown() override {
    bntest::reset_hooks();
    HostTest::TearDown();
  }
};

inline Bytes random_pixels(uint32_t width, uint32_t height, uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes p(static_cast<size_t>(width) * height * 4);
  for (auto& b : p) b = static_cast<uint8_t>(rng());
  return p;
}

// A smooth picture with a varied alpha: what photos and drawings look like to the filters.
inline Bytes gradient_pixels(uint32_t width, uint32_t height) {
  Bytes p(static_cast<size_t>(width) * height * 4);
  for (uint32_t y = 0; y < height; y++) {
    for (uint32_t x = 0; x < width; x++) {
      uint8_t* q = &p[(static_cast<size_t>(y) * width + x) * 4];
      q[0] = static_cast<uint8_t>(x * 3 + y);
      q[1] = static_cast<uint8_t>(y * 5);
      q[2] = static_cast<uint8_t>((x ^ y) * 7);
      q[3] = static_cast<uint8_t>(255 - ((x + y) & 0x7F));
    }
  }
  return p;
}

inline Bytes stored(const std::string& name) {
  auto f = bnhost::SimHost::instance().file(name);
  return f ? *f : Bytes();
}

inline uint32_t be32(const uint8_t* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}
inline uint32_t le32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

struct Chunk {
  std::string type;
  Bytes data;
  uint32_t crc;
};

// Splits a PNG file into chunks (after the 8-byte signature); stops at a malformed length.
inline std::vector<Chunk> png_chunks(const Bytes& file) {
  std::vector<Chunk> out;
  size_t pos = 8;
  while (pos + 12 <= file.size()) {
    uint32_t len = be32(&file[pos]);
    if (file.size() - pos - 12 < len) break;
    Chunk c;
    c.type.assign(reinterpret_cast<const char*>(&file[pos + 4]), 4);
    c.data.assign(file.begin() + pos + 8, file.begin() + pos + 8 + len);
    c.crc = be32(&file[pos + 8 + len]);
    out.push_back(c);
    pos += 12 + len;
  }
  return out;
}

struct StoredBlock {
  uint8_t header;
  uint16_t len;
  uint16_t nlen;
};

// The zlib stream of the IDAT chunks read as stored blocks: the filtered bytes and the block
// headers; false when the stream is not what the writer makes.
inline bool stored_blocks(const Bytes& zlib, Bytes& filtered, std::vector<StoredBlock>& blocks) {
  if (zlib.size() < 6 || zlib[0] != 0x78 || zlib[1] != 0x01) return false;
  size_t pos = 2;
  for (;;) {
    if (zlib.size() - pos < 5) return false;
    StoredBlock b{zlib[pos], le16(&zlib[pos + 1]), le16(&zlib[pos + 3])};
    blocks.push_back(b);
    pos += 5;
    if (zlib.size() - pos < b.len) return false;
    filtered.insert(filtered.end(), zlib.begin() + pos, zlib.begin() + pos + b.len);
    pos += b.len;
    if (b.header & 1) break;
  }
  return zlib.size() - pos == 4;
}

inline Bytes idat_stream(const std::vector<Chunk>& chunks) {
  Bytes z;
  for (const Chunk& c : chunks) {
    if (c.type == "IDAT") z.insert(z.end(), c.data.begin(), c.data.end());
  }
  return z;
}

}  // namespace writertest
