// CRC-32 by folding with carry-less multiplication (PCLMULQDQ, and VPCLMULQDQ on 256-bit
// registers). The data is taken a register at a time; a register is moved forward over d bits
// of later data by multiplying its two 64-bit halves by x^(d+32) and x^(d-32) mod P, which
// keeps the remainder the same. What is left is 16 bytes with the CRC of everything before
// them, finished by the table-driven form from a zero register.
#include "codec/cpu/simd.h"
#include "codec/deflate/crc32_tables.h"

namespace bn {
namespace png {
namespace {

using simd::i64x2;
using simd::i64x4;
using simd::load;

// x^n mod P (P with its x^32 term, 0x104C11DB7, in normal bit order), bit-reflected to 32 bits
// and shifted up one bit: a product of two reflected values lands one bit low.
constexpr long long fold_multiplier(unsigned n) {
  uint64_t r = 1;
  for (unsigned i = 0; i < n; i++) {
    r <<= 1;
    if (r >> 32) r ^= 0x104C11DB7ull;
  }
  uint64_t reflected = 0;
  for (unsigned b = 0; b < 32; b++) {
    if ((r >> b) & 1) reflected |= 1ull << (31 - b);
  }
  return static_cast<long long>(reflected << 1);
}
static_assert(fold_multiplier(544) == 0x154442bd4ll && fold_multiplier(96) == 0x0ccaa009ell,
              "the published multipliers for folding over 512 and 128 bits");

// Multipliers for folding over d bits: {x^(d+32), x^(d-32)}.
constexpr i64x2 fold_over(unsigned d) { return i64x2{fold_multiplier(d + 32), fold_multiplier(d - 32)}; }

BN_TARGET_PCLMUL BN_INLINE i64x2 fold(i64x2 x, i64x2 k) {
  return __builtin_ia32_pclmulqdq128(x, k, 0x00) ^ __builtin_ia32_pclmulqdq128(x, k, 0x11);
}

// Folds the 16-byte blocks left, then hands the last register and the bytes after it to the
// table-driven form (crc32_update starts from ~crc, so a zero register is ~0).
BN_TARGET_PCLMUL BN_INLINE uint32_t finish(i64x2 x, const uint8_t* data, size_t len) {
  const i64x2 k128 = fold_over(128);
  while (len >= 16) {
    x = fold(x, k128) ^ load<i64x2>(data);
    data += 16;
    len -= 16;
  }
  uint8_t folded[16];
  __builtin_memcpy(folded, &x, 16);
  return crc32_update_sliced(crc32_update_sliced(0xFFFFFFFFu, folded, 16), data, len);
}

#if defined(__clang__)
#define BN_CLMUL256(a, b, imm) __builtin_ia32_pclmulqdq256(a, b, imm)
#else
#define BN_CLMUL256(a, b, imm) __builtin_ia32_vpclmulqdq_v4di(a, b, imm)
#endif

BN_TARGET_VPCLMUL BN_INLINE i64x4 fold(i64x4 x, i64x4 k) { return BN_CLMUL256(x, k, 0x00) ^ BN_CLMUL256(x, k, 0x11); }

BN_TARGET_VPCLMUL BN_INLINE i64x4 load256(const uint8_t* p) {
  i64x4 v;
  __builtin_memcpy(&v, p, 32);
  return v;
}

BN_TARGET_VPCLMUL BN_INLINE i64x4 both_lanes(i64x2 k) { return __builtin_shufflevector(k, k, 0, 1, 0, 1); }

}  // namespace

// Eight registers of 16 bytes, 128 bytes a step: enough independent products to cover the
// multiplier's latency.
BN_TARGET_PCLMUL uint32_t crc32_update_pclmul(uint32_t crc, const uint8_t* data, size_t len) {
  if (len < 128) {
    if (len < 16) return crc32_update_sliced(crc, data, len);
    const i64x2 start = {static_cast<long long>(static_cast<uint32_t>(~crc)), 0};
    return finish(load<i64x2>(data) ^ start, data + 16, len - 16);
  }
  const i64x2 k1024 = fold_over(1024), k128 = fold_over(128);
  i64x2 x[8];
  for (int r = 0; r < 8; r++) x[r] = load<i64x2>(data + 16 * r);
  x[0] ^= i64x2{static_cast<long long>(static_cast<uint32_t>(~crc)), 0};
  data += 128;
  len -= 128;
  while (len >= 128) {
    for (int r = 0; r < 8; r++) x[r] = fold(x[r], k1024) ^ load<i64x2>(data + 16 * r);
    data += 128;
    len -= 128;
  }
  i64x2 y = x[0];
  for (int r = 1; r < 8; r++) y = fold(y, k128) ^ x[r];
  return finish(y, data, len);
}

// Four registers of 32 bytes, 128 bytes a step; each 256-bit product folds two 128-bit lanes.
BN_TARGET_VPCLMUL uint32_t crc32_update_vpclmul(uint32_t crc, const uint8_t* data, size_t len) {
  if (len < 256) return crc32_update_pclmul(crc, data, len);
  const i64x4 k1024 = both_lanes(fold_over(1024)), k256 = both_lanes(fold_over(256));
  i64x4 y[4];
  for (int r = 0; r < 4; r++) y[r] = load256(data + 32 * r);
  y[0] ^= i64x4{static_cast<long long>(static_cast<uint32_t>(~crc)), 0, 0, 0};
  data += 128;
  len -= 128;
  while (len >= 128) {
    for (int r = 0; r < 4; r++) y[r] = fold(y[r], k1024) ^ load256(data + 32 * r);
    data += 128;
    len -= 128;
  }
  i64x4 z = y[0];
  for (int r = 1; r < 4; r++) z = fold(z, k256) ^ y[r];
  while (len >= 32) {
    z = fold(z, k256) ^ load256(data);
    data += 32;
    len -= 32;
  }
  const i64x2 low = __builtin_shufflevector(z, z, 0, 1), high = __builtin_shufflevector(z, z, 2, 3);
  return finish(fold(low, fold_over(128)) ^ high, data, len);
}

}  // namespace png
}  // namespace bn
