// The PNG writer takes Adler-32 and CRC-32 of each row as it is written, so both checksums
// are chained over pieces of every length and alignment. The vector and word paths of each
// are checked against the plain per-byte definitions (and zlib when present).
#include <algorithm>
#include <random>
#include <vector>

#include "codec/deflate/checksum.h"
#include "tests/support/test_support.h"

#ifdef BN_HAVE_ZLIB
#include <zlib.h>
#endif

namespace {

uint32_t adler_bytewise(uint32_t adler, const uint8_t* p, size_t n) {
  uint32_t a = adler & 0xFFFF, b = adler >> 16;
  for (size_t i = 0; i < n; i++) {
    a = (a + p[i]) % 65521;
    b = (b + a) % 65521;
  }
  return (b << 16) | a;
}

TEST(ChecksumPieces, AdlerAndCrcChainOverPiecesOfEveryLength) {
  std::mt19937 rng(3);
  for (int kind = 0; kind < 3; kind++) {
    // random bytes; all 0xFF (the largest sums, where a missed reduction would show); sparse
    std::vector<uint8_t> buf(200000);
    for (auto& b : buf) b = kind == 0 ? static_cast<uint8_t>(rng()) : kind == 1 ? 0xFF : (rng() % 7 == 0 ? 0xFF : 0);
    const size_t start = 1 + rng() % 15;  // off any alignment
    size_t pos = start;
    uint32_t adler = 1, adler_plain = 1, crc = 0;
    while (pos < buf.size()) {
      size_t n = std::min<size_t>(buf.size() - pos, rng() % 3 == 0 ? rng() % 70000 : rng() % 300);
      adler = bn::png::adler32_update(adler, buf.data() + pos, n);
      adler_plain = adler_bytewise(adler_plain, buf.data() + pos, n);
      ASSERT_EQ(adler, adler_plain) << "kind " << kind << " at " << pos << " + " << n;
      uint32_t c = bn::png::crc32_update(crc, buf.data() + pos, n);
      ASSERT_EQ(c, bn::png::crc32_update_bytewise(crc, buf.data() + pos, n)) << pos << " + " << n;
      crc = c;
      pos += n;
    }
#ifdef BN_HAVE_ZLIB
    EXPECT_EQ(adler, ::adler32(1, buf.data() + start, static_cast<uInt>(buf.size() - start)));
    EXPECT_EQ(crc, ::crc32(0, buf.data() + start, static_cast<uInt>(buf.size() - start)));
#endif
  }
}

}  // namespace
