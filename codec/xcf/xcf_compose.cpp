// Composing rows of layer pixels onto the canvas: the straight-alpha over operator of
// alpha_over_pixel, pixel for pixel the same bytes, in vector registers with one pixel a
// 32-bit lane (4 with SSE2, 8 with AVX2), so a layer whose alpha changes at every pixel costs
// no more than one of constant alpha. Generic vectors only: one body, compiled per target.
//
// The operator, for source alpha sa and destination alpha da (integers):
//   w = (255 - sa) x da,  oa = sa + (w + 127) / 255,
//   channel = min(255, (s x sa + (d x w + 127) / 255 + oa / 2) / oa),  alpha = oa;
// an opaque source or a transparent destination gives the source, a transparent source the
// destination. Every product of two of these integers is below 2^24, so float arithmetic holds
// it exactly; the divisions by 255 are done in integer lanes by div255 below, and the division
// by oa (the quotient is below 2^9) by a float reciprocal and a margin, both exact as argued
// at each.
#include "codec/cpu/simd.h"
#include "codec/png/compose.h"
#include "codec/xcf/xcf_structure.h"

namespace bn {
namespace png {
namespace {

using namespace simd;

// floor(x / 255) for x below 2^24 + 65535 (checked for every such x): with v = x + 1,
// v + v / 256 + its own / 65536, shifted down 8 bits.
template <typename U>
BN_INLINE U div255(const U& x) {
  U v = x + 1;
  v += v >> 8;
  return (v + (v >> 16)) >> 8;
}

template <typename F, typename U>
BN_INLINE F to_float(const U& v) {
  typedef decltype(v < v) I;  // the signed lanes of U's size: every value here is below 2^31
  return __builtin_convertvector((I)v, F);
}

template <typename U, typename F>
BN_INLINE U to_lanes(const F& v) {
  typedef decltype(U{} < U{}) I;
  return (U)__builtin_convertvector(v, I);  // truncates toward zero; values >= 0
}

// The operator on one register of pixels: s over d.
template <typename U, typename F>
BN_INLINE U over(const U& s, const U& d) {
  const U sa = s >> 24, da = d >> 24;
  const F fsa = to_float<F>(sa);
  const F fw = (255.0f - fsa) * to_float<F>(da);
  const U oa = sa + div255(to_lanes<U>(fw) + 127);
  const U half = oa >> 1;
  // The quotient q = n / oa is below 2^9 (n <= 255 oa + 127 + oa / 2). 1 / oa and the product
  // are each rounded once (relative error below 2^-23, so below 2^-14 absolute); a margin of
  // 2^-10 lifts an exact quotient clear of the integer below, and leaves any other one, at
  // least 1 / 255 short of the next integer, short of it. oa is 0 only where an exit applies.
  const F reciprocal = 1.0f / to_float<F>(oa | (oa == 0 ? U{} + 1 : U{}));
  U out = oa << 24;
  for (int c = 0; c < 3; c++) {
    const U sc = (s >> (8 * c)) & 0xFF, dc = (d >> (8 * c)) & 0xFF;
    const U n = to_lanes<U>(to_float<F>(sc) * fsa) + div255(to_lanes<U>(to_float<F>(dc) * fw) + 127) + half;
    U q = to_lanes<U>(to_float<F>(n) * reciprocal + 0x1p-10f);
    q = q > 255 ? U{} + 255 : q;
    out |= q << (8 * c);
  }
  const U take_source = (sa == 255) | (da == 0);
  const U keep_dest = (sa == 0) & ~take_source;
  return (s & take_source) | (d & keep_dest) | (out & ~(take_source | keep_dest));
}

// Whole registers of pixels, then the last few one at a time.
template <typename U, typename F>
BN_INLINE void compose_body(uint8_t* dst, const uint8_t* src, size_t count) {
  const size_t n = sizeof(U) / 4;
  size_t i = 0;
  for (; i + n <= count; i += n) store(dst + 4 * i, over<U, F>(load<U>(src + 4 * i), load<U>(dst + 4 * i)));
  for (; i < count; i++) alpha_over_pixel(dst + 4 * i, src + 4 * i);
}

void compose_sse2(uint8_t* dst, const uint8_t* src, size_t count) { compose_body<u32x4, f32x4>(dst, src, count); }
BN_TARGET_AVX2 void compose_avx2(uint8_t* dst, const uint8_t* src, size_t count) {
  compose_body<u32x8, f32x8>(dst, src, count);
}

Choice<ComposeRowFn> gComposeChoice;

}  // namespace

const Variant<ComposeRowFn> kComposeRowVariants[kComposeRowVariantCount] = {
    {"avx2", kCpuAvx2, compose_avx2},
    {"sse2", 0, compose_sse2},
};

void xcf_compose_row(uint8_t* dst, const uint8_t* src, size_t count) {
  choose(gComposeChoice, kComposeRowVariants)(dst, src, count);
}

}  // namespace png
}  // namespace bn
