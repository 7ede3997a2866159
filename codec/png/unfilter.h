// Reversing PNG scanline filters (filter method 0: None, Sub, Up, Average, Paeth).
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "codec/cpu/cpu.h"

namespace bn {
namespace png {

// Reconstructs one row of length bytes from its filtered bytes src into dst, with prev the
// reconstructed previous row of the same image or pass (null for the first row: a row of
// zeros) and bpp the bytes of one whole pixel (the distance to the "left" byte). dst overlaps
// neither src nor prev. False, with dst untouched, for a filter type above 4.
bool unfilter_row_to(uint32_t filter_type, uint8_t* dst, const uint8_t* src, const uint8_t* prev, size_t length,
                     size_t bpp);

// The same, one byte at a time exactly as the filter definitions read; unfilter_row_to must
// give identical bytes (tests compare the two).
bool unfilter_row_plain(uint32_t filter_type, uint8_t* dst, const uint8_t* src, const uint8_t* prev, size_t length,
                        size_t bpp);

// The Paeth predictor of left a, up b and upper-left c, one byte. p = a + b - c, so
// p - a = b - c, p - b = a - c and p - c = (b - c) + (a - c). Ties go to a, then to b.
inline uint8_t paeth_predictor(int a, int b, int c) {
  const int pa = b - c < 0 ? c - b : b - c;
  const int pb = a - c < 0 ? c - a : a - c;
  const int pc = b - c + a - c < 0 ? c - b + c - a : b - c + a - c;
  if (pa <= pb && pa <= pc) return static_cast<uint8_t>(a);
  return static_cast<uint8_t>(pb <= pc ? b : c);
}

// The same choice read from where a lies, for the loops in which each byte waits on the one
// before it. With d = b - c: pa = |d|, pb = |a - c| and pc = |a - (c - d)|, so a wins when it is
// at least |d| from both c and c - d, that is, unless it lies strictly between b = c + d and
// e = c - 2d (3|d| apart; nothing lies between when d = 0). Between them, pb <= pc (b wins) on
// the half nearer b, the midpoint included, and c wins on the other half. All but the last
// three lines depend only on b and c, so in a serial loop they run ahead of the chain, which is
// left with two comparisons and two selections a byte, and no branch (the choice is
// data-dependent: a branch would mispredict about every other byte).
inline uint8_t paeth_predictor_bounds(int a, int b, int c) {
  // Masks, not conditions: the compiler would branch on them.
  const int d = b - c;
  const int neg = d >> 31, pos = -d >> 31;  // all ones for d < 0, for d > 0
  const int e = c - 2 * d;
  const int lo = b ^ ((b ^ e) & pos);  // the lower of b and e
  const unsigned gap = static_cast<unsigned>((3 * ((d ^ neg) - neg) - 1) & (neg | pos));  // upper - lo - 1
  const int half = b + e + pos;  // 2a above it: the half nearer the upper bound
  const int near_hi = c ^ ((b ^ c) & pos);
  const int near_lo = b ^ ((b ^ c) & pos);
  const int to_hi = (half - 2 * a) >> 31;  // all ones for 2a > half
  const int other = near_lo ^ ((near_lo ^ near_hi) & to_hi);
  const int inside = -static_cast<int>(static_cast<unsigned>(a - lo - 1) < gap);
  return static_cast<uint8_t>(a ^ ((a ^ other) & inside));
}

// Bytes from to n - 1 of a Paeth row with a previous row (from >= bpp), one at a time: rows of
// 6- and 8-byte pixels, and what the 3- and 4-byte forms leave after their vector steps.
void paeth_bytes(uint8_t* dst, const uint8_t* src, const uint8_t* prev, size_t from, size_t n, size_t bpp);

// Paeth rows of 1- and 2-byte pixels with a previous row (n >= 1, n >= 2): the left bytes kept
// in registers.
void paeth1_row(uint8_t* dst, const uint8_t* src, const uint8_t* prev, size_t n);
void paeth2_row(uint8_t* dst, const uint8_t* src, const uint8_t* prev, size_t n);

// Row forms behind unfilter_row_to, each a table best first (codec/cpu/cpu.h): Paeth on a row
// with a previous row, for 3-, 4-, 6- and 8-byte pixels (n >= bpp), and Up with a previous row.
typedef void (*RowFilterFn)(uint8_t* dst, const uint8_t* src, const uint8_t* prev, size_t n);
const size_t kPaethVariantCount = 3;
extern const Variant<RowFilterFn> kPaeth3Variants[kPaethVariantCount];
extern const Variant<RowFilterFn> kPaeth4Variants[kPaethVariantCount];
void paeth3_row_sse2(uint8_t* dst, const uint8_t* src, const uint8_t* prev, size_t n);
void paeth3_row_ssse3(uint8_t* dst, const uint8_t* src, const uint8_t* prev, size_t n);
void paeth3_row_sse41(uint8_t* dst, const uint8_t* src, const uint8_t* prev, size_t n);
void paeth4_row_sse2(uint8_t* dst, const uint8_t* src, const uint8_t* prev, size_t n);
void paeth4_row_ssse3(uint8_t* dst, const uint8_t* src, const uint8_t* prev, size_t n);
void paeth4_row_sse41(uint8_t* dst, const uint8_t* src, const uint8_t* prev, size_t n);
extern const Variant<RowFilterFn> kPaeth6Variants[kPaethVariantCount];
extern const Variant<RowFilterFn> kPaeth8Variants[kPaethVariantCount];
const size_t kUpRowVariantCount = 2;
extern const Variant<RowFilterFn> kUpRowVariants[kUpRowVariantCount];
void up_row_sse2(uint8_t* dst, const uint8_t* src, const uint8_t* prev, size_t n);
void up_row_avx2(uint8_t* dst, const uint8_t* src, const uint8_t* prev, size_t n);

}  // namespace png
}  // namespace bn
