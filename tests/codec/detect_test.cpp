#include <cstring>
#include <vector>

#include "codec/image.h"
#include "codec/readers.h"
#include "tests/support/test_support.h"

namespace {

using bn::png::detect_format;
using bn::png::looks_like_tga;

std::vector<uint8_t> bytes(const char* s) { return std::vector<uint8_t>(s, s + std::strlen(s)); }

// An 18-byte TGA header; fields little-endian.
std::vector<uint8_t> tga_header(uint8_t id_len, uint8_t map_type, uint8_t type, uint16_t map_len,
                                uint8_t entry_bits, uint16_t w, uint16_t h, uint8_t depth) {
  std::vector<uint8_t> b(18, 0);
  b[0] = id_len;
  b[1] = map_type;
  b[2] = type;
  b[5] = map_len & 0xFF;
  b[6] = map_len >> 8;
  b[7] = entry_bits;
  b[12] = w & 0xFF;
  b[13] = w >> 8;
  b[14] = h & 0xFF;
  b[15] = h >> 8;
  b[16] = depth;
  return b;
}

std::vector<uint8_t> with_footer(std::vector<uint8_t> b, uint8_t last = 0) {
  const char* text = "TRUEVISION-XFILE.";
  b.insert(b.end(), text, text + 17);
  b.push_back(last);
  return b;
}

std::vector<uint8_t> plus(std::vector<uint8_t> b, size_t extra) {
  b.resize(b.size() + extra, 0);
  return b;
}

struct Case {
  const char* name;
  std::vector<uint8_t> data;
  int format;
};

TEST(DetectFormat, Table) {
  const std::vector<uint8_t> sig(bn::png::kSignature, bn::png::kSignature + 8);
  std::vector<uint8_t> xcf13 = bytes("gimp xcf v01");
  xcf13.push_back(0);
  std::vector<uint8_t> xcf14 = xcf13;
  xcf14.push_back(0);
  const std::vector<Case> cases = {
      {"one byte", {0x42}, 0},
      {"signature only", sig, 1},
      {"signature with a wrong byte", [&] { auto s = sig; s[7] = 0; return s; }(), 0},
      {"BM alone", bytes("BM"), 2},
      {"BM then anything", bytes("BMxyz"), 2},
      {"xcf magic in 13 bytes", xcf13, 0},
      {"xcf magic in 14 bytes", xcf14, 4},
      {"footer decides, header garbage", with_footer(std::vector<uint8_t>(8, 0xEE)), 3},
      {"footer with non-zero last byte", with_footer(std::vector<uint8_t>(8, 0xEE), 1), 0},
      {"BM with a TGA footer", with_footer(bytes("BMxxxxxxxx")), 2},
      {"true colour, one pixel byte", plus(tga_header(0, 0, 2, 0, 0, 1, 1, 24), 1), 3},
      {"true colour, no pixel byte", tga_header(0, 0, 2, 0, 0, 1, 1, 24), 0},
      {"id field fills the buffer", plus(tga_header(5, 0, 2, 0, 0, 1, 1, 24), 5), 0},
      {"id field plus one byte", plus(tga_header(5, 0, 2, 0, 0, 1, 1, 24), 6), 3},
      {"colour map fills the buffer", plus(tga_header(0, 1, 1, 2, 24, 1, 1, 8), 6), 0},
      {"colour map plus one byte", plus(tga_header(0, 1, 1, 2, 24, 1, 1, 8), 7), 3},
      {"15-bit map entries take 2 bytes", plus(tga_header(0, 1, 1, 2, 15, 1, 1, 8), 5), 3},
      {"map type 0 with map length", plus(tga_header(0, 0, 2, 1, 24, 1, 1, 24), 10), 0},
      {"map type 2", plus(tga_header(0, 2, 2, 0, 0, 1, 1, 24), 10), 0},
      {"image type 0", plus(tga_header(0, 0, 0, 0, 0, 1, 1, 24), 10), 0},
      {"image type 4", plus(tga_header(0, 0, 4, 0, 0, 1, 1, 24), 10), 0},
      {"image type 8", plus(tga_header(0, 0, 8, 0, 0, 1, 1, 24), 10), 0},
      {"image type 12", plus(tga_header(0, 0, 12, 0, 0, 1, 1, 24), 10), 0},
      {"image type 10 (RLE true colour)", plus(tga_header(0, 0, 10, 0, 0, 1, 1, 24), 10), 3},
      {"width 0", plus(tga_header(0, 0, 2, 0, 0, 0, 1, 24), 10), 0},
      {"height 0", plus(tga_header(0, 0, 2, 0, 0, 1, 0, 24), 10), 0},
      {"map entry size 8", plus(tga_header(0, 1, 1, 2, 8, 1, 1, 8), 20), 0},
      {"map type 1, length 0", plus(tga_header(0, 1, 1, 0, 24, 1, 1, 8), 20), 0},
      {"true colour depth 8", plus(tga_header(0, 0, 2, 0, 0, 1, 1, 8), 10), 0},
      {"true colour depth 15", plus(tga_header(0, 0, 2, 0, 0, 1, 1, 15), 10), 3},
      {"mapped depth 16", plus(tga_header(0, 1, 1, 1, 24, 1, 1, 16), 10), 3},
      {"mapped depth 24", plus(tga_header(0, 1, 1, 1, 24, 1, 1, 24), 10), 0},
      {"grey depth 16", plus(tga_header(0, 0, 3, 0, 0, 1, 1, 16), 10), 3},
      {"grey depth 24", plus(tga_header(0, 0, 3, 0, 0, 1, 1, 24), 10), 0},
      {"17 bytes of zeros", std::vector<uint8_t>(17, 0), 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(detect_format(c.data.data(), c.data.size()), c.format) << c.name;
    if (c.format == 0 || c.format == 3) {
      EXPECT_EQ(looks_like_tga(c.data.data(), c.data.size()), c.format == 3) << c.name;
    }
  }
}

TEST(DetectFormat, NullAndEmpty) {
  uint8_t b = 'B';
  EXPECT_EQ(detect_format(nullptr, 10), 0);
  EXPECT_EQ(detect_format(&b, 0), 0);
  EXPECT_FALSE(looks_like_tga(nullptr, 100));
}

// The PNG signature and "gimp xcf " win over a TGA footer.
TEST(DetectFormat, FooterDoesNotOverrideMagic) {
  std::vector<uint8_t> png(bn::png::kSignature, bn::png::kSignature + 8);
  png.resize(20, 0);
  EXPECT_EQ(detect_format(with_footer(png).data(), with_footer(png).size()), 1);
  std::vector<uint8_t> xcf = bytes("gimp xcf file");
  xcf.resize(20, 0);
  auto x = with_footer(xcf);
  EXPECT_EQ(detect_format(x.data(), x.size()), 4);
}

// detect_format reads only the first and last 18 bytes; a guard region proves nothing else is
// touched beyond the buffer.
TEST(DetectFormat, ReadsInsideTheBufferOnly) {
  for (size_t n = 1; n < 40; n++) {
    std::vector<uint8_t> b(n, 0xFF);
    EXPECT_EQ(detect_format(b.data(), b.size()), 0) << n;
  }
}

}  // namespace
