// The forms of the row filters that pay for a processor's wider or newer instructions: Paeth
// on 3-, 4-, 6- and 8-byte pixels, and Up. One generic-vector body each (codec/cpu/simd.h), compiled
// once per target.
#include "codec/cpu/simd.h"
#include "codec/png/unfilter.h"

namespace bn {
namespace png {
namespace {

using namespace simd;

// Paeth for 3-, 4-, 6- and 8-byte pixels, one whole pixel at a time in the 16-bit lanes of one vector,
// with masks in place of branches: Paeth's choice is data-dependent and would mispredict on
// almost every byte. Each pixel depends on the one before, so one pixel a step is all there is:
// what the newer instruction sets give is a shorter chain (pabsw for SSSE3, pblendvb for
// SSE4.1). (The choice read from where a lies, paeth_predictor_bounds, has a shorter chain
// still but more work a pixel, and measured slower here: the step is bound by throughput.)
// Eight bytes are loaded and four (eight for 6- and 8-byte pixels) stored for each pixel; the
// lanes past the pixel carry its neighbours' bytes, which no other lane depends on, and a byte
// stored past a 3- or 6-byte pixel is one of the next pixel's first, computed and stored again in
// the next step. The vector steps stay 8
// bytes inside the row; the rest of it takes the byte-at-a-time loop.
// Flat stretches (screenshots, diagrams): where the previous row repeats its pixel (b = c, so
// the predictor is a) and the filtered bytes are 0, every pixel is a copy of the one before.
// True when the 16 bytes at i are such; the caller then fills them with the last pixel's bytes.
template <size_t B>
BN_INLINE bool flat16(const uint8_t* src, const uint8_t* prev, size_t i) {
  const u8x16 v = load<u8x16>(src + i) | (load<u8x16>(prev + i) ^ load<u8x16>(prev + i - B));
  const u64x2 w = as<u64x2>(v);
  return (w[0] | w[1]) == 0;
}

// 16 bytes repeating one pixel of B bytes, starting with its first byte.
template <size_t B>
BN_INLINE u64x2 pixel_pattern(const uint8_t* pixel) {
  uint32_t p = 0;
  __builtin_memcpy(&p, pixel, B);
  if (B == 4) return u64x2{p * 0x0000000100000001ull, p * 0x0000000100000001ull};
  const uint64_t q = p, r = (q >> 16) | ((q & 0xFFFF) << 8);  // the pixel from its third byte on
  return u64x2{q | q << 24 | q << 48, r | r << 24 | r << 48};
}

// From pixel i on, while the 16 bytes there are flat: whole pixels filled with the pixel before
// i (16 bytes stored, the bytes past the last whole pixel the next pixel's first, stored again
// by whatever computes it). Answers where the flat stretch ends.
// Out of line, one copy for all the forms: it runs once a stretch.
template <size_t B>
__attribute__((noinline)) size_t fill_flat(uint8_t* __restrict dst, const uint8_t* __restrict src, const uint8_t* __restrict prev,
                           size_t i, size_t n) {
  const u64x2 pattern = pixel_pattern<B>(dst + i - B);
  const size_t step = 16 / B * B;
  do {
    store(dst + i, pattern);
    i += step;
  } while (i + 16 <= n && flat16<B>(src, prev, i));
  return i;
}

template <size_t B>
BN_INLINE void paeth_body(uint8_t* __restrict dst, const uint8_t* __restrict src, const uint8_t* __restrict prev,
                          size_t n) {
  // The first pixel has a = c = 0: the predictor is b.
  for (size_t k = 0; k < B && k < n; k++) dst[k] = static_cast<uint8_t>(src[k] + prev[k]);
  size_t i = B;
  if (n >= 8 + B) {
    uint8_t first[8] = {};
    for (size_t k = 0; k < B; k++) first[k] = dst[k];
    i16x8 a = widen8(first);
    i16x8 c = widen8(prev);
    // The test for a flat stretch once every 16 bytes of pixels, not at every pixel: in a photo
    // it never passes and would cost a tenth of a step. Its first part is one load (8 filtered
    // bytes of 0 are seldom seen in a photo).
    const size_t group = 16 / B * B;
    while (i + 8 <= n) {
      // Pixels of 6 and 8 bytes (16-bit samples) are seldom flat for long: no test.
      if constexpr (B <= 4) {
        if (i + 16 <= n && load<uint64_t>(src + i) == 0 && flat16<B>(src, prev, i)) {
          i = fill_flat<B>(dst, src, prev, i, n);
          if (i + 8 > n) break;
          c = widen8(prev + i - B);
          continue;
        }
      }
      const size_t end = i + group < n - 7 ? i + group : n - 7;  // the steps with i + 8 <= n
      for (; i < end; i += B) {
        const i16x8 b = widen8(prev + i);
        const i16x8 bc = b - c, ac = a - c;
        const i16x8 pa = abs16(bc), pb = abs16(ac), pc = abs16(bc + ac);
        const i16x8 b_or_c = pb <= pc ? b : c;
        const i16x8 nearer = pb <= pc ? pb : pc;
        a = (widen8(src + i) + (pa <= nearer ? a : b_or_c)) & 0xFF;
        if (B <= 4) {
          store4_narrowed(dst + i, a);
        } else {
          store8_narrowed(dst + i, a);
        }
        c = b;
      }
    }
  }
  paeth_bytes(dst, src, prev, i, n, B);
}

// Up: two registers a step; the last register's worth is done again overlapping (dst overlaps
// neither input, so recomputing bytes is harmless), and rows shorter than a register go byte
// by byte.
template <typename V>
BN_INLINE void up_body(uint8_t* __restrict dst, const uint8_t* __restrict src, const uint8_t* __restrict prev,
                       size_t n) {
  const size_t w = sizeof(V);
  if (n < w) {
    for (size_t i = 0; i < n; i++) dst[i] = static_cast<uint8_t>(src[i] + prev[i]);
    return;
  }
  size_t i = 0;
  for (; i + 2 * w <= n; i += 2 * w) {
    store(dst + i, load<V>(src + i) + load<V>(prev + i));
    store(dst + i + w, load<V>(src + i + w) + load<V>(prev + i + w));
  }
  if (i + w <= n) {
    store(dst + i, load<V>(src + i) + load<V>(prev + i));
    i += w;
  }
  if (i < n) store(dst + n - w, load<V>(src + n - w) + load<V>(prev + n - w));
}

}  // namespace

// Not inlined: one copy serves every form.
__attribute__((noinline)) BN_SERIAL_LOOP void paeth_bytes(uint8_t* __restrict dst, const uint8_t* __restrict src,
                                           const uint8_t* __restrict prev, size_t from,
                 size_t n, size_t bpp) {
  for (size_t i = from; i < n; i++) {
    dst[i] = static_cast<uint8_t>(src[i] + paeth_predictor_bounds(dst[i - bpp], prev[i], prev[i - bpp]));
  }
}

// The bounds of paeth_predictor_bounds for 16 bytes of 1- or 2-byte pixels at once, in vectors
// (they depend on the previous row alone); the chains through the left bytes then read them.
struct PaethBounds16 {
  int16_t lo1[16];   // lo + 1
  uint16_t gap[16];  // upper - lo - 1, or 0 when b = c
  int16_t half[16];  // a above it: the half nearer the upper bound
  int16_t near_lo[16], near_hi[16];
};

template <size_t B>
BN_INLINE void paeth_bounds16(const uint8_t* prev, PaethBounds16& q) {
#pragma GCC unroll 1
  for (size_t h = 0; h < 16; h += 8) {
    const i16x8 b = widen8(prev + h), c = widen8(prev + h - B);
    const i16x8 d = b - c;
    const i16x8 pos = d > 0, differ = d != 0;
    const i16x8 e = c - d - d;
    const i16x8 lo = e < b ? e : b;
    const i16x8 ad = d < 0 ? -d : d;
    store(q.lo1 + h, lo + 1);
    store(q.gap + h, (ad + ad + ad - 1) & differ);
    store(q.half + h, (b + e + pos) >> 1);  // 2a > x exactly when a > floor(x / 2)
    store(q.near_lo + h, b < c ? b : c);
    store(q.near_hi + h, b < c ? c : b);
  }
}

// One byte of the chain: its left byte a and the bounds of byte k give the reconstructed byte.
// The two selections are conditional moves, written out: the compiler branches on such
// conditions (data-dependent, so the branch would mispredict about every other byte), and the
// mask form of paeth_predictor_bounds has a longer chain (a cmov is one step from a).
BN_INLINE int paeth_bounded(int a, const PaethBounds16& q, size_t k, uint8_t s) {
  int other = q.near_lo[k];
  const int half = q.half[k], hi = q.near_hi[k];
  __asm__("cmpl %[h], %[a]\n\tcmovg %[hi], %[o]" : [o] "+r"(other) : [a] "r"(a), [h] "r"(half), [hi] "r"(hi) : "cc");
  const unsigned t = static_cast<unsigned>(a - q.lo1[k]), gap = q.gap[k];
  int p = a;
  __asm__("cmpl %[g], %[t]\n\tcmovb %[o], %[p]" : [p] "+r"(p) : [t] "r"(t), [g] "r"(gap), [o] "r"(other) : "cc");
  return static_cast<uint8_t>(s + p);
}

// Paeth on 1- and 2-byte pixels with a previous row (n >= B): one chain a byte of the pixel,
// its left byte in a register (a0, and a1 for the second byte).
template <size_t B>
BN_INLINE void paeth_row_lanes(uint8_t* __restrict dst, const uint8_t* __restrict src, const uint8_t* __restrict prev,
                               size_t n) {
  int a0 = static_cast<uint8_t>(src[0] + prev[0]);  // a = c = 0: the predictor is b
  int a1 = B == 2 ? static_cast<uint8_t>(src[1] + prev[1]) : 0;
  dst[0] = static_cast<uint8_t>(a0);
  if (B == 2) dst[1] = static_cast<uint8_t>(a1);
  size_t i = B;
  for (; i + 16 <= n; i += 16) {
    PaethBounds16 q;
    paeth_bounds16<B>(prev + i, q);
    // Not unrolled: unrolled, the compiler takes each bound out of its vector (pextrw) instead
    // of loading it.
#pragma GCC unroll 1
    for (size_t k = 0; k < 16; k += B) {
      a0 = paeth_bounded(a0, q, k, src[i + k]);
      dst[i + k] = static_cast<uint8_t>(a0);
      if (B == 2) {
        a1 = paeth_bounded(a1, q, k + 1, src[i + k + 1]);
        dst[i + k + 1] = static_cast<uint8_t>(a1);
      }
    }
  }
  for (; i + B <= n; i += B) {
    a0 = static_cast<uint8_t>(src[i] + paeth_predictor_bounds(a0, prev[i], prev[i - B]));
    dst[i] = static_cast<uint8_t>(a0);
    if (B == 2) {
      a1 = static_cast<uint8_t>(src[i + 1] + paeth_predictor_bounds(a1, prev[i + 1], prev[i + 1 - B]));
      dst[i + 1] = static_cast<uint8_t>(a1);
    }
  }
  if (i < n) dst[i] = static_cast<uint8_t>(src[i] + paeth_predictor_bounds(a0, prev[i], prev[i - B]));
}

BN_SERIAL_LOOP void paeth1_row(uint8_t* __restrict dst, const uint8_t* __restrict src, const uint8_t* __restrict prev,
                               size_t n) {
  paeth_row_lanes<1>(dst, src, prev, n);
}

BN_SERIAL_LOOP void paeth2_row(uint8_t* __restrict dst, const uint8_t* __restrict src, const uint8_t* __restrict prev,
                               size_t n) {
  paeth_row_lanes<2>(dst, src, prev, n);
}

void paeth3_row_sse2(uint8_t* dst, const uint8_t* src, const uint8_t* prev, size_t n) {
  paeth_body<3>(dst, src, prev, n);
}
BN_TARGET_SSSE3 void paeth3_row_ssse3(uint8_t* dst, const uint8_t* src, const uint8_t* prev, size_t n) {
  paeth_body<3>(dst, src, prev, n);
}
BN_TARGET_SSE41 void paeth3_row_sse41(uint8_t* dst, const uint8_t* src, const uint8_t* prev, size_t n) {
  paeth_body<3>(dst, src, prev, n);
}
void paeth6_row_sse2(uint8_t* dst, const uint8_t* src, const uint8_t* prev, size_t n) {
  paeth_body<6>(dst, src, prev, n);
}
BN_TARGET_SSSE3 void paeth6_row_ssse3(uint8_t* dst, const uint8_t* src, const uint8_t* prev, size_t n) {
  paeth_body<6>(dst, src, prev, n);
}
BN_TARGET_SSE41 void paeth6_row_sse41(uint8_t* dst, const uint8_t* src, const uint8_t* prev, size_t n) {
  paeth_body<6>(dst, src, prev, n);
}
void paeth8_row_sse2(uint8_t* dst, const uint8_t* src, const uint8_t* prev, size_t n) {
  paeth_body<8>(dst, src, prev, n);
}
BN_TARGET_SSSE3 void paeth8_row_ssse3(uint8_t* dst, const uint8_t* src, const uint8_t* prev, size_t n) {
  paeth_body<8>(dst, src, prev, n);
}
BN_TARGET_SSE41 void paeth8_row_sse41(uint8_t* dst, const uint8_t* src, const uint8_t* prev, size_t n) {
  paeth_body<8>(dst, src, prev, n);
}
void paeth4_row_sse2(uint8_t* dst, const uint8_t* src, const uint8_t* prev, size_t n) {
  paeth_body<4>(dst, src, prev, n);
}
BN_TARGET_SSSE3 void paeth4_row_ssse3(uint8_t* dst, const uint8_t* src, const uint8_t* prev, size_t n) {
  paeth_body<4>(dst, src, prev, n);
}
BN_TARGET_SSE41 void paeth4_row_sse41(uint8_t* dst, const uint8_t* src, const uint8_t* prev, size_t n) {
  paeth_body<4>(dst, src, prev, n);
}
void up_row_sse2(uint8_t* dst, const uint8_t* src, const uint8_t* prev, size_t n) { up_body<u8x16>(dst, src, prev, n); }
BN_TARGET_AVX2 void up_row_avx2(uint8_t* dst, const uint8_t* src, const uint8_t* prev, size_t n) {
  up_body<u8x32>(dst, src, prev, n);
}

const Variant<RowFilterFn> kPaeth3Variants[kPaethVariantCount] = {
    {"sse4.1", kCpuSse41 | kCpuSsse3, paeth3_row_sse41},
    {"ssse3", kCpuSsse3, paeth3_row_ssse3},
    {"sse2", 0, paeth3_row_sse2},
};
const Variant<RowFilterFn> kPaeth4Variants[kPaethVariantCount] = {
    {"sse4.1", kCpuSse41 | kCpuSsse3, paeth4_row_sse41},
    {"ssse3", kCpuSsse3, paeth4_row_ssse3},
    {"sse2", 0, paeth4_row_sse2},
};
const Variant<RowFilterFn> kPaeth6Variants[kPaethVariantCount] = {
    {"sse4.1", kCpuSse41 | kCpuSsse3, paeth6_row_sse41},
    {"ssse3", kCpuSsse3, paeth6_row_ssse3},
    {"sse2", 0, paeth6_row_sse2},
};
const Variant<RowFilterFn> kPaeth8Variants[kPaethVariantCount] = {
    {"sse4.1", kCpuSse41 | kCpuSsse3, paeth8_row_sse41},
    {"ssse3", kCpuSsse3, paeth8_row_ssse3},
    {"sse2", 0, paeth8_row_sse2},
};
const Variant<RowFilterFn> kUpRowVariants[kUpRowVariantCount] = {
    {"avx2", kCpuAvx2, up_row_avx2},
    {"sse2", 0, up_row_sse2},
};

}  // namespace png
}  // namespace bn
