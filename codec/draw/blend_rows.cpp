#include "codec/draw/blend_rows.h"

#include "codec/cpu/simd.h"
#include "codec/draw/vector_pixels.h"

namespace bn {
namespace draw {
namespace {

using namespace simd;

// Destination byte of source channel c (0 red, 1 green, 2 blue, 3 alpha).
size_t place_of(ByteOrder order, size_t c) { return order == kBgrx && c != 1 && c != 3 ? 2 - c : c; }

BN_PLAIN_FORM void copy_plain(ByteOrder order, uint8_t* d, const uint8_t* s, size_t count) {
  for (size_t i = 0; i < count; i++, d += 4, s += 4) {
    for (size_t c = 0; c < 3; c++) d[place_of(order, c)] = s[c];
    d[3] = 255;
  }
}

BN_PLAIN_FORM void over_straight_plain(ByteOrder order, uint8_t* d, const uint8_t* s, size_t count) {
  for (size_t i = 0; i < count; i++, d += 4, s += 4) {
    const uint32_t a = s[3];
    for (size_t c = 0; c < 4; c++) {
      const uint32_t sc = c == 3 ? 255 : s[c];
      uint8_t& dc = d[place_of(order, c)];
      dc = static_cast<uint8_t>((sc * a + dc * (255 - a) + 127) / 255);
    }
  }
}

BN_PLAIN_FORM void over_premultiplied_plain(ByteOrder order, uint8_t* d, const uint8_t* p, size_t count) {
  for (size_t i = 0; i < count; i++, d += 4, p += 4) {
    const uint32_t a = p[3];
    for (size_t c = 0; c < 4; c++) {
      uint8_t& dc = d[place_of(order, c)];
      dc = static_cast<uint8_t>(p[c] + (dc * (255 - a) + 127) / 255);
    }
  }
}

// The 32-bit words of a register of bytes.
template <typename U8>
struct WordsOf;
template <>
struct WordsOf<u8x16> {
  typedef u32x4 type;
};
template <>
struct WordsOf<u8x32> {
  typedef u32x8 type;
};

// A source word in the destination's byte order: out = (w & keep) | (w rotated by 16 & moved).
// kRgbx keeps every byte; kBgrx keeps green and alpha and takes red and blue from the rotated
// word, where they have changed places. The order is data, so one loop can serve both.
template <typename U32>
struct Reorder {
  U32 keep, moved;
};

template <typename U32>
BN_INLINE Reorder<U32> reorder_for(ByteOrder order) {
  if (order == kBgrx) return {splat<U32>(0xFF00FF00u), splat<U32>(0x00FF00FFu)};
  return {splat<U32>(0xFFFFFFFFu), splat<U32>(0u)};
}

template <typename U32>
BN_INLINE U32 in_order(U32 w, const Reorder<U32>& r) {
  return (w & r.keep) | (((w >> 16) | (w << 16)) & r.moved);
}

// The source alphas of a block of 16 or 32 bytes: all 255, all 0, or mixed. Checked on 64-bit
// words in general registers, which the vector units do not wait on; written out rather than
// as a loop, which GCC would vectorise into a slower reduction.
enum BlockAlpha { kMixed, kOpaque, kClear };
template <size_t Bytes>
BN_INLINE BlockAlpha block_alpha(const uint8_t* src) {
  const uint64_t mask = 0xFF000000FF000000ull;
  uint64_t all = load<uint64_t>(src) & load<uint64_t>(src + 8), any = load<uint64_t>(src) | load<uint64_t>(src + 8);
  if (Bytes == 32) {
    all &= load<uint64_t>(src + 16) & load<uint64_t>(src + 24);
    any |= load<uint64_t>(src + 16) | load<uint64_t>(src + 24);
  }
  if ((any & mask) == 0) return kClear;
  return (all & mask) == mask ? kOpaque : kMixed;
}

// Half a block: two (SSE2) or four (AVX2) pixels in 16-bit lanes, s already in the
// destination's order. Premultiplied, p + (u + 127) / 255 is (p x 255 + u + 127) / 255, one
// division for both, within div255_rounded's range since no colour exceeds its alpha.
template <typename U16>
BN_INLINE U16 over_lanes(U16 s, U16 d, bool premultiplied) {
  const U16 a = alpha_of_pixels(s);
  const U16 source = premultiplied ? s * 255 : (s | pixel_lanes<U16>(0, 0, 0, 255)) * a;
  return div255_rounded(source + d * (255 - a));
}

// Blocks of sizeof(U8) / 4 pixels (vector_pixels.h): a block whose alphas are all 255 is a
// copy and one whose alphas are all 0 is left alone, as the formulas give. Answers the pixels
// done; the last few, less than a block, are the plain form's.
template <typename U8, typename U16>
BN_INLINE size_t blend_blocks(RowBlend blend, ByteOrder order, uint8_t* dst, const uint8_t* src, size_t count) {
  typedef typename WordsOf<U8>::type U32;
  const size_t n = sizeof(U8) / 4;
  const Reorder<U32> reorder = reorder_for<U32>(order);
  const U32 opaque = splat<U32>(0xFF000000u);
  size_t i = 0;
  if (blend == RowBlend::copy) {
    // xbgr8888 and the working rows take the source's bytes as they are: a loop of their own.
    if (order == kRgbx) {
      for (; i + n <= count; i += n) store(dst + 4 * i, load<U32>(src + 4 * i) | opaque);
    } else {
      for (; i + n <= count; i += n) store(dst + 4 * i, in_order(load<U32>(src + 4 * i), reorder) | opaque);
    }
    return i;
  }
  const bool premultiplied = blend == RowBlend::over_premultiplied;
  for (; i + n <= count; i += n) {
    const BlockAlpha kind = block_alpha<sizeof(U8)>(src + 4 * i);
    if (kind == kClear) continue;
    if (kind == kOpaque) {
      store(dst + 4 * i, in_order(load<U32>(src + 4 * i), reorder) | opaque);
      continue;
    }
    U16 s0, s1, d0, d1;
    widen_pair(load<U8>(src + 4 * i), s0, s1);
    widen_pair(load<U8>(dst + 4 * i), d0, d1);
    if (order == kBgrx) {
      s0 = swap_red_blue(s0);
      s1 = swap_red_blue(s1);
    }
    store(dst + 4 * i, narrow_pair(over_lanes(s0, d0, premultiplied), over_lanes(s1, d1, premultiplied)));
  }
  return i;
}

void blend_sse2(RowBlend blend, ByteOrder order, uint8_t* dst, const uint8_t* src, size_t count) {
  const size_t done = blend_blocks<u8x16, u16x8>(blend, order, dst, src, count);
  blend_row_plain(blend, order, dst + 4 * done, src + 4 * done, count - done);
}
BN_TARGET_AVX2 void blend_avx2(RowBlend blend, ByteOrder order, uint8_t* dst, const uint8_t* src, size_t count) {
  const size_t done = blend_blocks<u8x32, u16x16>(blend, order, dst, src, count);
  // GCC leaves out its vzeroupper before calling a function of this file that uses no 256-bit
  // registers, though the call returns to our caller: upper halves left dirty slow every SSE
  // instruction after this row several times over.
  __builtin_ia32_vzeroupper();
  blend_row_plain(blend, order, dst + 4 * done, src + 4 * done, count - done);
}

png::Choice<BlendRowFn> gBlendChoice;

}  // namespace

const png::Variant<BlendRowFn> kBlendRowVariants[kBlendVariantCount] = {
    {"avx2", png::kCpuAvx2, blend_avx2},
    {"sse2", 0, blend_sse2},
};

void blend_row_plain(RowBlend blend, ByteOrder order, uint8_t* dst, const uint8_t* src, size_t count) {
  switch (blend) {
    case RowBlend::copy:
      return copy_plain(order, dst, src, count);
    case RowBlend::over:
      return over_straight_plain(order, dst, src, count);
    case RowBlend::over_premultiplied:
      return over_premultiplied_plain(order, dst, src, count);
  }
}

void blend_row(RowBlend blend, ByteOrder order, uint8_t* dst, const uint8_t* src, size_t count) {
  png::choose(gBlendChoice, kBlendRowVariants)(blend, order, dst, src, count);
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
