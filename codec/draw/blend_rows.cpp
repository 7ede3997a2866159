#include "codec/draw/blend_rows.h"

#include "codec/cpu/simd.h"
#include "codec/draw/vector_pixels.h"

namespace bn {
namespace draw {
namespace {

using namespace simd;

// Destination byte of source channel c (0 red, 1 green, 2 blue, 3 alpha).
template <ByteOrder O>
constexpr size_t place_of(size_t c) {
  return O == kBgrx && c != 1 && c != 3 ? 2 - c : c;
}

template <ByteOrder O>
BN_INLINE void copy_pixel(uint8_t* d, const uint8_t* s) {
  for (size_t c = 0; c < 3; c++) d[place_of<O>(c)] = s[c];
  d[3] = 255;
}

template <ByteOrder O>
BN_INLINE void over_straight_pixel(uint8_t* d, const uint8_t* s) {
  const uint32_t a = s[3];
  for (size_t c = 0; c < 4; c++) {
    const uint32_t sc = c == 3 ? 255 : s[c];
    uint8_t& dc = d[place_of<O>(c)];
    dc = static_cast<uint8_t>((sc * a + dc * (255 - a) + 127) / 255);
  }
}

template <ByteOrder O>
BN_INLINE void over_premultiplied_pixel(uint8_t* d, const uint8_t* p) {
  const uint32_t a = p[3];
  for (size_t c = 0; c < 4; c++) {
    uint8_t& dc = d[place_of<O>(c)];
    dc = static_cast<uint8_t>(p[c] + (dc * (255 - a) + 127) / 255);
  }
}

template <ByteOrder O>
BN_PLAIN_FORM void copy_plain(uint8_t* dst, const uint8_t* src, size_t count) {
  for (size_t i = 0; i < count; i++) copy_pixel<O>(dst + 4 * i, src + 4 * i);
}
template <ByteOrder O>
BN_PLAIN_FORM void over_straight_plain(uint8_t* dst, const uint8_t* src, size_t count) {
  for (size_t i = 0; i < count; i++) over_straight_pixel<O>(dst + 4 * i, src + 4 * i);
}
template <ByteOrder O>
BN_PLAIN_FORM void over_premultiplied_plain(uint8_t* dst, const uint8_t* src, size_t count) {
  for (size_t i = 0; i < count; i++) over_premultiplied_pixel<O>(dst + 4 * i, src + 4 * i);
}

// Copy on 32-bit words: red and blue exchanged for kBgrx, the fourth byte set.
template <size_t Bytes>
struct WordsOf;
template <>
struct WordsOf<16> {
  typedef u32x4 type;
};
template <>
struct WordsOf<32> {
  typedef u32x8 type;
};

template <ByteOrder O, typename V>
BN_INLINE void copy_body(uint8_t* dst, const uint8_t* src, size_t count) {
  typedef typename WordsOf<sizeof(V)>::type U32;
  const size_t n = sizeof(V) / 4;
  size_t i = 0;
  for (; i + n <= count; i += n) {
    U32 w = load<U32>(src + 4 * i);
    if (O == kBgrx) w = ((w >> 16) & 0xFF) | (w & 0xFF00) | ((w & 0xFF) << 16);
    store(dst + 4 * i, w | 0xFF000000u);
  }
  for (; i < count; i++) copy_pixel<O>(dst + 4 * i, src + 4 * i);
}

// The source alphas of a block of pixels: all 255, all 0, or mixed (checked on 64-bit words).
enum BlockAlpha { kMixed, kOpaque, kClear };
template <size_t Bytes>
BN_INLINE BlockAlpha block_alpha(const uint8_t* src) {
  const uint64_t mask = 0xFF000000FF000000ull;
  uint64_t all = mask, any = 0;
  for (size_t k = 0; k < Bytes; k += 8) {
    const uint64_t q = load<uint64_t>(src + k);
    all &= q;
    any |= q;
  }
  if ((any & mask) == 0) return kClear;
  return (all & mask) == mask ? kOpaque : kMixed;
}

// Half a block: two (SSE2) or four (AVX2) pixels in 16-bit lanes, s already in the
// destination's order.
template <bool Premultiplied, typename U16>
BN_INLINE U16 over_lanes(U16 s, U16 d) {
  const U16 a = alpha_of_pixels(s);
  if (Premultiplied) return s + div255(d * (255 - a) + 127);
  return div255((s | pixel_lanes<U16>(0, 0, 0, 255)) * a + d * (255 - a) + 127);
}

// Blocks of sizeof(U8) / 4 pixels (vector_pixels.h); a block whose alphas are all 255 is a
// copy and one whose alphas are all 0 is left alone, as the formulas give.
template <ByteOrder O, bool Premultiplied, typename U8, typename U16>
BN_INLINE void over_body(uint8_t* dst, const uint8_t* src, size_t count) {
  const size_t n = sizeof(U8) / 4;
  size_t i = 0;
  for (; i + n <= count; i += n) {
    const BlockAlpha kind = block_alpha<sizeof(U8)>(src + 4 * i);
    if (kind == kClear) continue;
    if (kind == kOpaque) {
      copy_body<O, U8>(dst + 4 * i, src + 4 * i, n);
      continue;
    }
    U16 s0, s1, d0, d1;
    widen_pair(load<U8>(src + 4 * i), s0, s1);
    widen_pair(load<U8>(dst + 4 * i), d0, d1);
    if (O == kBgrx) {
      s0 = swap_red_blue(s0);
      s1 = swap_red_blue(s1);
    }
    store(dst + 4 * i, narrow_pair(over_lanes<Premultiplied>(s0, d0), over_lanes<Premultiplied>(s1, d1)));
  }
  for (; i < count; i++) {
    if (Premultiplied) {
      over_premultiplied_pixel<O>(dst + 4 * i, src + 4 * i);
    } else {
      over_straight_pixel<O>(dst + 4 * i, src + 4 * i);
    }
  }
}

template <ByteOrder O>
void copy_sse2(uint8_t* dst, const uint8_t* src, size_t count) {
  copy_body<O, u32x4>(dst, src, count);
}
template <ByteOrder O>
BN_TARGET_AVX2 void copy_avx2(uint8_t* dst, const uint8_t* src, size_t count) {
  copy_body<O, u32x8>(dst, src, count);
}
template <ByteOrder O, bool P>
void over_sse2(uint8_t* dst, const uint8_t* src, size_t count) {
  over_body<O, P, u8x16, u16x8>(dst, src, count);
}
template <ByteOrder O, bool P>
BN_TARGET_AVX2 void over_avx2(uint8_t* dst, const uint8_t* src, size_t count) {
  over_body<O, P, u8x32, u16x16>(dst, src, count);
}

png::Choice<BlendRowFn> gCopyChoice[2], gOverStraightChoice[2], gOverPremultipliedChoice[2];

}  // namespace

const png::Variant<BlendRowFn> kCopyRowVariants[2][kBlendVariantCount] = {
    {{"avx2", png::kCpuAvx2, copy_avx2<kRgbx>}, {"sse2", 0, copy_sse2<kRgbx>}},
    {{"avx2", png::kCpuAvx2, copy_avx2<kBgrx>}, {"sse2", 0, copy_sse2<kBgrx>}},
};
const png::Variant<BlendRowFn> kOverStraightRowVariants[2][kBlendVariantCount] = {
    {{"avx2", png::kCpuAvx2, over_avx2<kRgbx, false>}, {"sse2", 0, over_sse2<kRgbx, false>}},
    {{"avx2", png::kCpuAvx2, over_avx2<kBgrx, false>}, {"sse2", 0, over_sse2<kBgrx, false>}},
};
const png::Variant<BlendRowFn> kOverPremultipliedRowVariants[2][kBlendVariantCount] = {
    {{"avx2", png::kCpuAvx2, over_avx2<kRgbx, true>}, {"sse2", 0, over_sse2<kRgbx, true>}},
    {{"avx2", png::kCpuAvx2, over_avx2<kBgrx, true>}, {"sse2", 0, over_sse2<kBgrx, true>}},
};

void copy_row_plain(ByteOrder order, uint8_t* dst, const uint8_t* src, size_t count) {
  (order == kRgbx ? copy_plain<kRgbx> : copy_plain<kBgrx>)(dst, src, count);
}
void over_straight_row_plain(ByteOrder order, uint8_t* dst, const uint8_t* src, size_t count) {
  (order == kRgbx ? over_straight_plain<kRgbx> : over_straight_plain<kBgrx>)(dst, src, count);
}
void over_premultiplied_row_plain(ByteOrder order, uint8_t* dst, const uint8_t* src, size_t count) {
  (order == kRgbx ? over_premultiplied_plain<kRgbx> : over_premultiplied_plain<kBgrx>)(dst, src, count);
}

void copy_row(ByteOrder order, uint8_t* dst, const uint8_t* src, size_t count) {
  png::choose(gCopyChoice[order], kCopyRowVariants[order])(dst, src, count);
}
void over_straight_row(ByteOrder order, uint8_t* dst, const uint8_t* src, size_t count) {
  png::choose(gOverStraightChoice[order], kOverStraightRowVariants[order])(dst, src, count);
}
void over_premultiplied_row(ByteOrder order, uint8_t* dst, const uint8_t* src, size_t count) {
  png::choose(gOverPremultipliedChoice[order], kOverPremultipliedRowVariants[order])(dst, src, count);
}

BN_PLAIN_FORM void unpremultiply_row(uint8_t* px, size_t count) {
  for (size_t i = 0; i < count; i++, px += 4) {
    const uint32_t a = px[3];
    if (a == 255) continue;
    for (size_t c = 0; c < 3; c++) {
      const uint32_t v = a == 0 ? 0 : (px[c] * 255 + a / 2) / a;
      px[c] = static_cast<uint8_t>(v > 255 ? 255 : v);
    }
  }
}

}  // namespace draw
}  // namespace bn
