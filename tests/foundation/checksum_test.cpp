#include <cstring>
#include <random>
#include <vector>

#include "codec/deflate/checksum.h"
#include "tests/support/test_support.h"

#ifdef BN_HAVE_ZLIB
#include <zlib.h>
#endif

namespace {

using bn::png::adler32;
using bn::png::crc32_update;

TEST(Crc32, CheckValues) {
  const char* digits = "123456789";
  // The caller starts from 0 and gets the finished CRC back, with no inversion of its own to do.
  // 0xCBF43926 is the usual CRC-32 check value for these nine digits.
  EXPECT_EQ(crc32_update(0, reinterpret_cast<const uint8_t*>(digits), 9), 0xCBF43926u);
  EXPECT_EQ(crc32_update(0, reinterpret_cast<const uint8_t*>("IEND"), 4), 0xAE426082u);
}

TEST(Crc32, ZeroLengthReturnsCrcUnchanged) {
  for (uint32_t crc : {0u, 1u, 0xDEADBEEFu, 0xFFFFFFFFu}) {
    EXPECT_EQ(crc32_update(crc, nullptr, 0), crc);
  }
}

TEST(Crc32, SlicedMatchesBytewiseAndChains) {
  std::mt19937 rng(7);
  std::vector<uint8_t> buf(10000);
  for (auto& b : buf) b = static_cast<uint8_t>(rng());
  for (size_t len : {1u, 7u, 8u, 9u, 15u, 16u, 17u, 1000u, 10000u}) {
    uint32_t whole = crc32_update(0, buf.data(), len);
    EXPECT_EQ(whole, bn::png::crc32_update_bytewise(0, buf.data(), len)) << len;
#ifdef BN_HAVE_ZLIB
    EXPECT_EQ(whole, ::crc32(0, buf.data(), static_cast<uInt>(len))) << len;
#endif
    for (size_t cut = 0; cut <= len; cut += 1 + len / 7) {
      uint32_t chained = crc32_update(crc32_update(0, buf.data(), cut), buf.data() + cut, len - cut);
      EXPECT_EQ(chained, whole) << len << " cut at " << cut;
    }
  }
}

// Reference Adler-32: reducing after every byte keeps both sums below 65521, so neither can
// overflow, at the cost of speed.
uint32_t adler_reduce_every_byte(const std::vector<uint8_t>& b) {
  uint32_t a = 1, s = 0;
  for (uint8_t v : b) {
    a = (a + v) % 65521;
    s = (s + a) % 65521;
  }
  return (s << 16) | a;
}

TEST(Adler32, KnownValues) {
  EXPECT_EQ(adler32(nullptr, 0), 1u);
  // The low sum runs 1, 256, 256, 256, 511 and the high sum 1, 257, 513, 769, 1280, which packs to
  // 0x0500 and 0x01FF.
  const uint8_t five[] = {0x00, 0xFF, 0x00, 0x00, 0xFF};
  EXPECT_EQ(adler32(five, 5), 0x050001FFu);
}

TEST(Adler32, LongBuffersMatchPerByteReduction) {
  std::mt19937 rng(11);
  // 5552 is the longest run of 0xFF bytes whose sums fit in 32 bits without a reduction. The
  // lengths straddle one such block, then fill two exactly, then many.
  for (size_t len : {5551u, 5552u, 5553u, 11104u, 100000u}) {
    std::vector<uint8_t> ff(len, 0xFF);
    EXPECT_EQ(adler32(ff.data(), ff.size()), adler_reduce_every_byte(ff)) << len;
    std::vector<uint8_t> r(len);
    for (auto& b : r) b = static_cast<uint8_t>(rng());
    EXPECT_EQ(adler32(r.data(), r.size()), adler_reduce_every_byte(r)) << len;
  }
}

}  // namespace
