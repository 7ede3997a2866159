#include "codec/deflate/checksum.h"

namespace bn {
namespace png {
namespace {

const uint64_t kEvenBytes = 0x00FF00FF00FF00FFull;
const uint64_t kOnes = 0x0001000100010001ull;
// Weights of the bytes in b's sum over 8 bytes: 8 for the first down to 1 for the last. With the
// even bytes (0, 2, 4, 6) and the odd ones (1, 3, 5, 7) spread into 16-bit lanes, the top lane
// of a product with lanes (w3, w2, w1, w0) reversed is the weighted sum; no lane passes 16 bits
// (4 x 255 x 8 < 65536), so nothing carries into it.
const uint64_t kEvenWeights = 0x0008000600040002ull;
const uint64_t kOddWeights = 0x0007000500030001ull;

#if defined(__SSE2__)
typedef char Bytes16 __attribute__((vector_size(16)));
typedef short Shorts8 __attribute__((vector_size(16)));
typedef int Ints4 __attribute__((vector_size(16)));
typedef long long Longs2 __attribute__((vector_size(16)));

// Sums of blocks of 16 bytes in vector registers: psadbw adds eight bytes at a time into a
// 64-bit lane (the plain sums), pmaddwd multiplies the bytes, widened to 16 bits, by their
// weights 16 down to 1 (the weighted sums). blocks x 16 bytes lie within one reduction run, so
// with a, b below the base on entry nothing passes 32 bits (the same bound as bytewise).
void adler_blocks(const uint8_t* data, size_t blocks, uint32_t& a, uint32_t& b) {
  const Bytes16 zero = {0};
  const Shorts8 first_weights = {16, 15, 14, 13, 12, 11, 10, 9};
  const Shorts8 last_weights = {8, 7, 6, 5, 4, 3, 2, 1};
  Longs2 sums = {0, 0};        // plain sums so far
  Longs2 sums_before = {0, 0}; // for each block, the plain sum of the blocks before it
  Ints4 weighted = {0, 0, 0, 0};
  for (size_t i = 0; i < blocks; i++) {
    Bytes16 v;
    __builtin_memcpy(&v, data + 16 * i, 16);
    sums_before += sums;
    sums += reinterpret_cast<Longs2>(__builtin_ia32_psadbw128(v, zero));
    Bytes16 lo = __builtin_shufflevector(v, zero, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23);
    Bytes16 hi = __builtin_shufflevector(v, zero, 8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15, 31);
    weighted += __builtin_ia32_pmaddwd128(reinterpret_cast<Shorts8>(lo), first_weights);
    weighted += __builtin_ia32_pmaddwd128(reinterpret_cast<Shorts8>(hi), last_weights);
  }
  const uint64_t plain = static_cast<uint64_t>(sums[0] + sums[1]);
  const uint64_t before = static_cast<uint64_t>(sums_before[0] + sums_before[1]);
  const uint64_t w = static_cast<uint64_t>(static_cast<uint32_t>(weighted[0])) + static_cast<uint32_t>(weighted[1]) +
                     static_cast<uint32_t>(weighted[2]) + static_cast<uint32_t>(weighted[3]);
  b = static_cast<uint32_t>(b + 16 * blocks * static_cast<uint64_t>(a) + 16 * before + w);
  a = static_cast<uint32_t>(a + plain);
}
#endif

}  // namespace

uint32_t adler32(const uint8_t* data, size_t len) { return adler32_update(1, data, len); }

uint32_t adler32_update(uint32_t adler, const uint8_t* data, size_t len) {
  const uint32_t kBase = 65521;
  // 5552 is the longest run for which neither sum can overflow 32 bits between reductions.
  const size_t kRun = 5552;
  uint32_t a = adler & 0xFFFF;
  uint32_t b = adler >> 16;
  while (len > 0) {
    size_t n = len < kRun ? len : kRun;
    len -= n;
#if defined(__SSE2__)
    if (n >= 16) {
      adler_blocks(data, n / 16, a, b);
      data += n / 16 * 16;
      n %= 16;
    }
#endif
    // Eight bytes a step: b gains 8 a plus the weighted byte sum, a the plain sum. The sums
    // are the byte-at-a-time ones, taken eight at a time, so the reduction schedule holds.
    while (n >= 8) {
      uint64_t w;
      __builtin_memcpy(&w, data, 8);
      const uint64_t even = w & kEvenBytes;
      const uint64_t odd = (w >> 8) & kEvenBytes;
      const uint32_t sum = static_cast<uint32_t>(((even + odd) * kOnes) >> 48);
      const uint32_t weighted = static_cast<uint32_t>((even * kEvenWeights) >> 48) +
                                static_cast<uint32_t>((odd * kOddWeights) >> 48);
      b += 8 * a + weighted;
      a += sum;
      data += 8;
      n -= 8;
    }
    while (n > 0) {
      a += *data++;
      b += a;
      n--;
    }
    a %= kBase;
    b %= kBase;
  }
  return (b << 16) | a;
}

}  // namespace png
}  // namespace bn
