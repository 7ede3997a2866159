// Image data that could not inflate to the rows its image needs: deflate gives at most 1032
// bytes for one input byte, so an image that needs more than 1032 times its IDAT (or fdAT) bytes
// is refused before anything is inflated or sized. Streams at the densest deflate allows are
// built by hand: one literal 0, then length-258 matches at distance 1 in two 1-bit codes.
#include <gtest/gtest.h>

#include "codec/image.h"
#include "png_builder.h"
#include "tests/support/test_support.h"

namespace {

using namespace pngtest;

struct Bits {
  Bytes bytes;
  uint32_t acc = 0;
  int n = 0;
  void put(uint32_t value, int count) {  // least significant bit first
    for (int i = 0; i < count; i++) {
      acc |= ((value >> i) & 1u) << n;
      if (++n == 8) {
        bytes.push_back(static_cast<uint8_t>(acc));
        acc = 0;
        n = 0;
      }
    }
  }
  void code(uint32_t value, int length) {  // Huffman codes: most significant bit first
    for (int i = length - 1; i >= 0; i--) put((value >> i) & 1u, 1);
  }
  void align() {
    if (n > 0) put(0, 8 - n);
  }
};

// A zlib stream of 1 + 258 x long_matches + 3 x short_matches zero bytes in one dynamic block.
// Literal/length codes: 285 (length 258) "0", literal 0 "10", 256 "110", 257 (length 3) "111";
// one distance code, symbol 0 (distance 1), "0".
Bytes zero_stream(uint64_t long_matches, uint32_t short_matches) {
  Bits b;
  b.put(0x78, 8);
  b.put(0x01, 8);
  b.put(1, 1);    // final block
  b.put(2, 2);    // dynamic Huffman
  b.put(29, 5);   // 286 literal/length lengths
  b.put(0, 5);    // 1 distance length
  b.put(15, 4);   // 19 code-length lengths
  // Code-length code: symbols 0, 1, 2, 3, 17 and 18 of 3 bits (000 to 101, in that order).
  static const int kOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
  for (int s : kOrder) b.put(s <= 3 || s == 17 || s == 18 ? 3 : 0, 3);
  auto length = [&](uint32_t l) { b.code(l, 3); };
  auto zeros = [&](uint32_t count) {  // 11 to 138 zeros with code 18
    b.code(5, 3);
    b.put(count - 11, 7);
  };
  length(2);  // literal 0
  zeros(138);
  zeros(117);  // literals 1..255
  length(3);   // 256
  length(3);   // 257
  zeros(27);   // 258..284
  length(1);   // 285
  length(1);   // distance 0
  b.code(2, 2);  // literal 0
  for (uint64_t i = 0; i < long_matches; i++) {
    b.code(0, 1);
    b.code(0, 1);
  }
  for (uint32_t i = 0; i < short_matches; i++) {
    b.code(7, 3);
    b.code(0, 1);
  }
  b.code(6, 3);  // end of block
  b.align();
  // Adler-32 of n zero bytes: a stays 1, b gains 1 a byte.
  const uint64_t n = 1 + 258 * long_matches + 3 * uint64_t{short_matches};
  put_be32(b.bytes, static_cast<uint32_t>(((n % 65521) << 16) | 1));
  return b.bytes;
}

class InflateBound : public bntest::HostTest {};

TEST_F(InflateBound, BombIsRefusedBeforeAnythingIsInflated) {
  // 972 KB of IDAT that would inflate to 10^9 zero bytes, for a 30000 x 30000 RGB image whose
  // rows need 2.7 x 10^9: already 1032 times the IDAT is less than that.
  const Bytes idat = zero_stream(3875969, 1);
  ASSERT_GT(idat.size(), 960000u);
  const Bytes file = PngBuilder().ihdr(30000, 30000, 8, 2).chunk("IDAT", idat).iend().bytes();
  host().reset_peak();
  bn::png::Image image;
  EXPECT_FALSE(bn::png::load_memory(file.data(), file.size(), image));
  // Nothing larger than the reader's copy of the file was asked for.
  EXPECT_LE(host().stats().largest_request, file.size());
  EXPECT_LE(host().stats().peak_bytes, file.size() + 64 * 1024);
  EXPECT_EQ(host().stats().live_bytes, 0u);
  EXPECT_EQ(image.pixels.size(), 0u);
}

TEST_F(InflateBound, DensestRealStreamStillDecodes) {
  // 999 x 1000 grey rows of zeros (filter None, black): 10^6 bytes from a stream of about 1050
  // bytes, within 10% of the bound, and a valid file that must decode.
  const Bytes idat = zero_stream(3875, 83);
  ASSERT_LT(idat.size(), 1100u);
  const Bytes file = PngBuilder().ihdr(999, 1000, 8, 0).chunk("IDAT", idat).iend().bytes();
  bn::png::Image image;
  ASSERT_TRUE(bn::png::load_memory(file.data(), file.size(), image));
  ASSERT_EQ(image.pixels.size(), 999u * 1000 * 4);
  for (size_t i = 0; i < image.pixels.size(); i += 4) {
    ASSERT_EQ(image.pixels[i], 0) << i;
    ASSERT_EQ(image.pixels[i + 3], 255) << i;
  }
}

TEST_F(InflateBound, AnimationFrameIsRefusedBeforeItsPixelsAreSized) {
  // A 2000 x 2001 canvas (16 MB) whose second frame, 2000 x 2000, has one row of data: the
  // frame is refused before its 16 MB of pixels are asked for.
  Bytes one_row(1 + 8000, 0);
  const Bytes file = PngBuilder()
                         .ihdr(2000, 2001, 8, 6)
                         .chunk("acTL", actl_data(2))
                         .chunk("fcTL", fctl_data(1, 1, 0, 0))
                         .idat(rows_none({{1, 2, 3, 4}}))
                         .chunk("fcTL", fctl_data(2000, 2000, 0, 0))
                         .chunk("fdAT", fdat_data(zlib_stored(one_row)))
                         .iend()
                         .bytes();
  host().reset_peak();
  bn::png::Image image;
  EXPECT_FALSE(bn::png::load_memory(file.data(), file.size(), image));
  const uint64_t canvas = 2000u * 2001 * 4;
  EXPECT_LE(host().stats().peak_bytes, canvas + file.size() + (1u << 20));
  EXPECT_EQ(host().stats().live_bytes, 0u);
}

}  // namespace
