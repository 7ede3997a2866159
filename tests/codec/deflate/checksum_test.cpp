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
  EXPECT_EQ(crc32_update(0, reinterpret_cast<const uint8_t*>(digits), 9), 0xCBF43926u);
  EXPECT_EQ(crc32_update(0, reinterpret_cast<const uint8_t*>("IEND"), 4), 0xAE426082u);
}

TEST(Crc32, ZeroLengthReturnsCrcUnchanged) {
  for (uint32_t crc : {0u, 1u, 0xDEADBEEFu, 0xFFFFFFFFu}) {
    EXPECT_EQ(crc32_update(crc, nullptr, 0), crc);
    bntest::for_each_variant(bn::png::kCrc32Variants, [&](const auto& v) { EXPECT_EQ(v.fn(crc, nullptr, 0), crc); });
  }
}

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
  const uint8_t five[] = {0x00, 0xFF, 0x00, 0x00, 0xFF};
  EXPECT_EQ(adler32(five, 5), 0x050001FFu);
}

TEST(Adler32, LongBuffersMatchPerByteReduction) {
  std::mt19937 rng(11);
  for (size_t len : {5551u, 5552u, 5553u, 11104u, 100000u}) {
    std::vector<uint8_t> ff(len, 0xFF);
    EXPECT_EQ(adler32(ff.data(), ff.size()), adler_reduce_every_byte(ff)) << len;
    std::vector<uint8_t> r(len);
    for (auto& b : r) b = static_cast<uint8_t>(rng());
    EXPECT_EQ(adler32(r.data(), r.size()), adler_reduce_every_byte(r)) << len;
  }
}

// A tiny stream's output is summed apart from the vector forms: every length up to past that
// limit, from running values at the top of both sums, on all-0xFF bytes (the largest sums).
TEST(Adler32, FewBytesFromAnyRunningValue) {
  const std::vector<uint8_t> ff(64, 0xFF);
  for (uint32_t start : {1u, 65520u * 65536u + 65520u, 65520u * 65536u, 65520u}) {
    for (size_t len = 0; len <= ff.size(); len++) {
      EXPECT_EQ(bn::png::adler32_update(start, ff.data(), len), bn::png::adler32_update_bytewise(start, ff.data(), len))
          << start << " " << len;
    }
  }
}

// Every form of each checksum against its plain form: every length up to a few folding or
// vector steps and some long ones, at every alignment of a 64-byte line, from running values
// that are not the start value, on random bytes and on all-0xFF bytes (the largest sums, where
// a missed reduction or a carry between lanes shows).
struct Checksum {
  const char* name;
  const bn::png::Variant<bn::png::ChecksumFn> (&variants)[3];
  bn::png::ChecksumFn plain;
  uint32_t start;
};

TEST(ChecksumForms, EveryFormMatchesThePlainOne) {
  const Checksum checksums[] = {
      {"crc32", bn::png::kCrc32Variants, bn::png::crc32_update_bytewise, 0x12345678u},
      {"adler32", bn::png::kAdler32Variants, bn::png::adler32_update_bytewise, 0xFFF0FFF0u % 65521 * 65537},
  };
  std::mt19937 rng(99);
  for (int fill = 0; fill < 2; fill++) {
    std::vector<uint8_t> buf(300000 + 64);
    for (auto& b : buf) b = fill == 0 ? static_cast<uint8_t>(rng()) : 0xFF;
    std::vector<size_t> lengths;
    for (size_t n = 0; n <= 600; n++) lengths.push_back(n);
    for (size_t n : {4095u, 4096u, 4097u, 5552u, 8191u, 8192u, 8193u, 65536u, 100003u, 300000u}) lengths.push_back(n);
    for (const Checksum& c : checksums) {
      SCOPED_TRACE(c.name);
      bntest::for_each_variant(c.variants, [&](const auto& v) {
        for (size_t len : lengths) {
          const size_t align = len % 64;
          const uint8_t* p = buf.data() + align;
          ASSERT_EQ(v.fn(c.start, p, len), c.plain(c.start, p, len)) << "length " << len << " fill " << fill;
        }
      });
    }
  }
}

TEST(ChecksumForms, SelectedFormsAgreeWithZlib) {
#ifdef BN_HAVE_ZLIB
  std::mt19937 rng(7);
  std::vector<uint8_t> buf(1 << 20);
  for (auto& b : buf) b = static_cast<uint8_t>(rng());
  for (size_t len : {1u, 63u, 64u, 255u, 256u, 1000u, 65536u, 1u << 20}) {
    EXPECT_EQ(crc32_update(0, buf.data(), len), ::crc32(0, buf.data(), static_cast<uInt>(len))) << len;
    EXPECT_EQ(adler32(buf.data(), len), ::adler32(1, buf.data(), static_cast<uInt>(len))) << len;
  }
#else
  GTEST_SKIP() << "zlib not found at build time";
#endif
}

}  // namespace
