// The memory calls (copy, move, fill, compare, search) against the C library on the same bytes.
#include <algorithm>
#include <cstring>
#include <vector>

#include "crt/string.h"
#include "tests/support/test_support.h"

namespace {

TEST(CrtMemory, CopyMoveSetCompare) {
  std::vector<uint8_t> a(1000), b(1000);
  for (size_t i = 0; i < a.size(); i++) a[i] = static_cast<uint8_t>(i * 7);
  for (size_t n : {0u, 1u, 7u, 8u, 9u, 63u, 64u, 999u}) {
    std::fill(b.begin(), b.end(), 0);
    EXPECT_EQ(bn_memcpy(b.data(), a.data(), n), b.data());
    EXPECT_EQ(std::memcmp(a.data(), b.data(), n), 0);
    EXPECT_EQ(bn_memcmp(a.data(), b.data(), n), 0);
    std::fill(b.begin(), b.end(), 0);
    EXPECT_EQ(bn_copy_forward(b.data(), a.data(), n), b.data());
    EXPECT_EQ(std::memcmp(a.data(), b.data(), n), 0);
    EXPECT_EQ(b[n], 0);
  }
  // Overlapping moves in both directions, against a plain reference.
  for (size_t shift : {1u, 3u, 8u, 17u}) {
    for (int dir = 0; dir < 2; dir++) {
      std::vector<uint8_t> x = a, ref = a;
      uint8_t* dst = dir ? x.data() + shift : x.data();
      uint8_t* src = dir ? x.data() : x.data() + shift;
      std::vector<uint8_t> y = a;
      bn_memmove(dst, src, 500);
      bn_move_bytes(dir ? y.data() + shift : y.data(), dir ? y.data() : y.data() + shift, 500);
      std::memmove(dir ? ref.data() + shift : ref.data(), dir ? ref.data() : ref.data() + shift, 500);
      EXPECT_EQ(x, ref) << shift << " " << dir;
      EXPECT_EQ(y, ref) << shift << " " << dir;
    }
  }
  std::vector<uint8_t> s(33, 1);
  bn_memset(s.data() + 1, 0xAB, 31);
  EXPECT_EQ(s[0], 1);
  EXPECT_EQ(s[1], 0xAB);
  EXPECT_EQ(s[31], 0xAB);
  EXPECT_EQ(s[32], 1);
  bn_fill_bytes(s.data() + 2, 0x5A, 30);
  EXPECT_EQ(s[1], 0xAB);
  EXPECT_EQ(s[2], 0x5A);
  EXPECT_EQ(s[31], 0x5A);
  EXPECT_EQ(s[32], 1);
  const uint8_t p[] = {1, 2, 3}, q[] = {1, 2, 4};
  EXPECT_LT(bn_memcmp(p, q, 3), 0);
  EXPECT_GT(bn_memcmp(q, p, 3), 0);
  EXPECT_EQ(bn_memchr(p, 3, 3), p + 2);
  EXPECT_EQ(bn_memchr(p, 9, 3), nullptr);
}

}  // namespace
