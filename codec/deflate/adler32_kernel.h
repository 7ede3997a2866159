// The vector body of Adler-32, shared by the checksum's own forms and by the PNG writer, which
// folds the checksum into the loop that writes its filtered rows. It is instantiated per
// instruction set (a Lanes policy below) and per source of bytes (plain data, or bytes that are
// computed and stored as they are summed).
//
// Over a chunk of n bytes taken in steps of S bytes, with a and b the sums before it: a gains
// the sum of the bytes, and b gains n x a plus the sum of each byte times (n - its position);
// per step, that is S x (the sums of all earlier steps) plus each byte of the step times
// S - (its position in the step). A policy's Sums keep those in vector registers; they meet in
// 64-bit scalars once per chunk, which is then reduced modulo 65521.
#pragma once
#include "codec/cpu/simd.h"

namespace bn {
namespace png {
namespace adler {

const uint32_t kBase = 65521;
// 5552 is the longest run for which neither sum can overflow 32 bits between reductions, when
// the bytes are added one at a time.
const size_t kRun = 5552;

using namespace simd;

BN_INLINE uint64_t lane_total(u32x4 v) { return static_cast<uint64_t>(v[0]) + v[1] + v[2] + v[3]; }

// SSE2: steps of two 16-byte registers. The bytes at each step position are summed in 16-bit
// lanes, split into even and odd bytes by a mask and a shift, and weighted by pmaddwd every
// 128 steps (it reads the lanes as signed: 128 x 255 < 2^15). A chunk of 1024 steps keeps the
// 32-bit lanes of "before" (at most 1024^2 / 2 x 4080) below 2^32.
struct Sse2 {
  typedef u8x16 V;
  static const size_t kWidth = 16, kRegs = 2, kStepsPerFlush = 128, kStepsPerChunk = 1024;
  static const bool kSingles = false;  // no byte weights without pmaddubsw
  BN_INLINE static void single(V, uint64_t&, uint64_t&) {}
  struct Sums {
    u32x4 plain = {}, before = {};
    i32x4 products = {};
    u16x8 even[2] = {}, odd[2] = {};
    BN_INLINE void add(const V* v) {
      before += plain;
      plain += (u32x4)(__builtin_ia32_psadbw128((c8x16)(v[0]), c8x16{})) +
               (u32x4)(__builtin_ia32_psadbw128((c8x16)(v[1]), c8x16{}));
      for (int r = 0; r < 2; r++) {
        even[r] += (u16x8)(v[r]) & 0xFF;
        odd[r] += (u16x8)(v[r]) >> 8;
      }
    }
    // Step byte j has weight 32 - j; lane e of register r holds bytes 16r + 2e (even) and
    // 16r + 2e + 1 (odd).
    BN_INLINE void flush() {
      for (int r = 0; r < 2; r++) {
        i16x8 we, wo;
        for (int e = 0; e < 8; e++) {
          we[e] = static_cast<int16_t>(32 - (16 * r + 2 * e));
          wo[e] = static_cast<int16_t>(32 - (16 * r + 2 * e + 1));
        }
        products += __builtin_ia32_pmaddwd128((i16x8)(even[r]), we) + __builtin_ia32_pmaddwd128((i16x8)(odd[r]), wo);
        even[r] = u16x8{};
        odd[r] = u16x8{};
      }
    }
    BN_INLINE uint64_t bytes() const { return lane_total(plain); }
    BN_INLINE uint64_t weighted() const { return 32 * lane_total(before) + lane_total((u32x4)(products)); }
  };
};

// SSSE3: the weights applied every step by pmaddubsw (unsigned bytes times signed weights, in
// pairs: at most 255 x (32 + 31) per 16-bit lane, two registers' worth below 2^15), widened by
// pmaddwd against ones. Chunks as in SSE2.
struct Ssse3 {
  typedef u8x16 V;
  static const size_t kWidth = 16, kRegs = 2, kStepsPerFlush = 1024, kStepsPerChunk = 1024;
  // One register after the last step: b gains 16 a plus the bytes weighted 16 down to 1.
  static const bool kSingles = true;
  BN_TARGET_SSSE3 BN_INLINE static void single(V v, uint64_t& a, uint64_t& b) {
    const c8x16 weights = {16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1};
    const i16x8 ones = {1, 1, 1, 1, 1, 1, 1, 1};
    const u64x2 sum = (u64x2)(__builtin_ia32_psadbw128((c8x16)(v), c8x16{}));
    const i32x4 weighted = __builtin_ia32_pmaddwd128(__builtin_ia32_pmaddubsw128((c8x16)(v), weights), ones);
    b += 16 * a + lane_total((u32x4)(weighted));
    a += sum[0] + sum[1];
  }
  struct Sums {
    u32x4 plain = {}, before = {};
    i32x4 products = {};
    BN_INLINE void flush() {}
    BN_TARGET_SSSE3 BN_INLINE void add(const V* v) {
      const c8x16 first = {32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17};
      const c8x16 second = {16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1};
      const i16x8 ones = {1, 1, 1, 1, 1, 1, 1, 1};
      before += plain;
      plain += (u32x4)(__builtin_ia32_psadbw128((c8x16)(v[0]), c8x16{})) +
               (u32x4)(__builtin_ia32_psadbw128((c8x16)(v[1]), c8x16{}));
      const i16x8 pairs = __builtin_ia32_pmaddubsw128((c8x16)(v[0]), first) +
                          __builtin_ia32_pmaddubsw128((c8x16)(v[1]), second);
      products += __builtin_ia32_pmaddwd128(pairs, ones);
    }
    BN_INLINE uint64_t bytes() const { return lane_total(plain); }
    BN_INLINE uint64_t weighted() const { return 32 * lane_total(before) + lane_total((u32x4)(products)); }
  };
};

// AVX2: steps of four 32-byte registers (128 bytes). Byte p of register r has weight
// 32 (3 - r) + 32 - p: all four are weighted 32 - p as their sum, and the 96, 64 and 32 the
// first three add come from their plain sums, through prefix sums (3 s0 + 2 s1 + s2). The
// registers' 16-bit lanes are added whole (lane = low byte + 256 x high byte, modulo 2^16)
// beside the sums of their high bytes; the low bytes' sums are the difference, below 2^16 over
// 64 steps (4 x 255 x 64), when they are weighted. Twelve operations per 64 bytes, none a
// multiplication or a byte shuffle. A chunk of 1024 steps keeps "before" (at most 1024^2 / 2 x
// 8160 in a lane) below 2^32.
struct Avx2 {
  typedef u8x32 V;
  static const size_t kWidth = 32, kRegs = 4, kStepsPerFlush = 64, kStepsPerChunk = 1024;
  // One register after the last step: b gains 32 a plus the bytes weighted 32 down to 1
  // (pmaddubsw: at most 255 x (32 + 31) a 16-bit lane).
  static const bool kSingles = true;
  BN_TARGET_AVX2 BN_INLINE static void single(V v, uint64_t& a, uint64_t& b) {
    c8x32 weights;
    i16x16 ones;
    for (int i = 0; i < 32; i++) weights[i] = static_cast<char>(32 - i);
    for (int i = 0; i < 16; i++) ones[i] = 1;
    const u64x4 sum = (u64x4)(__builtin_ia32_psadbw256((c8x32)(v), c8x32{}));
    const u32x8 weighted = (u32x8)(__builtin_ia32_pmaddwd256(__builtin_ia32_pmaddubsw256((c8x32)(v), weights), ones));
    uint64_t w = 0;
    for (int i = 0; i < 8; i++) w += weighted[i];
    b += 32 * a + w;
    a += (sum[0] + sum[1]) + (sum[2] + sum[3]);
  }
  struct Sums {
    u32x8 plain = {}, before = {}, offsets = {};
    i32x8 products = {};
    u16x16 whole = {}, high = {};
    size_t flushes = 0;
    BN_TARGET_AVX2 BN_INLINE void add(const V* v) {
      u32x8 s[4];
      for (int r = 0; r < 4; r++) s[r] = (u32x8)(__builtin_ia32_psadbw256((c8x32)(v[r]), c8x32{}));
      const u32x8 s01 = s[0] + s[1], s012 = s01 + s[2];
      before += plain;
      plain += s012 + s[3];
      offsets += (s[0] + s01) + s012;
      whole += ((u16x16)(v[0]) + (u16x16)(v[1])) + ((u16x16)(v[2]) + (u16x16)(v[3]));
      high += (((u16x16)(v[0]) >> 8) + ((u16x16)(v[1]) >> 8)) + (((u16x16)(v[2]) >> 8) + ((u16x16)(v[3]) >> 8));
    }
    // Lane e holds the bytes at positions 2e (low) and 2e + 1 (high), weights 32 - 2e and
    // 31 - 2e. pmaddwd reads lanes as signed: each is flipped to value - 2^15 first, and
    // 2^15 x (the weights' sum, 528) put back in weighted().
    BN_TARGET_AVX2 BN_INLINE void flush() {
      i16x16 wl, wh, flip;
      for (int e = 0; e < 16; e++) {
        wl[e] = static_cast<int16_t>(32 - 2 * e);
        wh[e] = static_cast<int16_t>(31 - 2 * e);
        flip[e] = INT16_MIN;
      }
      const u16x16 low = whole - (high << 8);
      products += __builtin_ia32_pmaddwd256((i16x16)(low) ^ flip, wl) +
                  __builtin_ia32_pmaddwd256((i16x16)(high) ^ flip, wh);
      whole = u16x16{};
      high = u16x16{};
      flushes++;
    }
    BN_INLINE static uint64_t total(const u32x8& v) {
      uint64_t t = 0;
      for (int i = 0; i < 8; i++) t += v[i];
      return t;
    }
    BN_INLINE uint64_t bytes() const { return total(plain); }
    BN_INLINE uint64_t weighted() const {
      int64_t p = static_cast<int64_t>(flushes) * 32768 * 528;
      for (int i = 0; i < 8; i++) p += products[i];
      return 128 * total(before) + 32 * total(offsets) + static_cast<uint64_t>(p);
    }
  };
};

// The forms' bodies: adler32_update_body.h defines update<Source>(adler, len, source) and the
// plain source Bytes for the policy L with the target attribute BN_FORM_TARGET, once per form
// (a function that uses an instruction set's builtins must itself be compiled for it, so one
// template cannot serve).
namespace sse2 {
typedef Sse2 L;
typedef L::V V;
#define BN_FORM_TARGET
#include "codec/deflate/adler32_update_body.h"
#undef BN_FORM_TARGET
}  // namespace sse2

namespace ssse3 {
typedef Ssse3 L;
typedef L::V V;
#define BN_FORM_TARGET BN_TARGET_SSSE3
#include "codec/deflate/adler32_update_body.h"
#undef BN_FORM_TARGET
}  // namespace ssse3

namespace avx2 {
typedef Avx2 L;
typedef L::V V;
#define BN_FORM_TARGET BN_TARGET_AVX2
#include "codec/deflate/adler32_update_body.h"
#undef BN_FORM_TARGET
}  // namespace avx2

}  // namespace adler
}  // namespace png
}  // namespace bn
