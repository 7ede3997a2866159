// RGBA8 pixels in 16-bit lanes, four lanes a pixel, for the drawing forms: 2 pixels in a
// 128-bit register (SSE2), 4 in a 256-bit one (AVX2). Generic vectors only, so one body serves
// both targets; every shuffle stays within a pixel (and so within a 128-bit half).
#pragma once
#include "codec/cpu/simd.h"

namespace bn {
namespace draw {

typedef uint8_t u8x8 __attribute__((vector_size(8)));

// Bytes to 16-bit lanes and back (every lane holds 0 to 255 when narrowed).
template <typename U16, typename U8>
BN_INLINE U16 widen(U8 v) {
  return __builtin_convertvector(v, U16);
}
template <typename U8, typename U16>
BN_INLINE U8 narrow(U16 v) {
  return __builtin_convertvector(v, U8);
}

// Every pixel's four lanes set to r, g, b, a.
template <typename U16>
BN_INLINE U16 pixel_lanes(uint16_t r, uint16_t g, uint16_t b, uint16_t a) {
  U16 v;
  for (size_t i = 0; i < sizeof(U16) / 2; i += 4) {
    v[i] = r;
    v[i + 1] = g;
    v[i + 2] = b;
    v[i + 3] = a;
  }
  return v;
}

// Each pixel's alpha in its four lanes.
BN_INLINE simd::u16x8 alpha_of_pixels(simd::u16x8 v) { return __builtin_shufflevector(v, v, 3, 3, 3, 3, 7, 7, 7, 7); }
BN_INLINE simd::u16x16 alpha_of_pixels(simd::u16x16 v) {
  return __builtin_shufflevector(v, v, 3, 3, 3, 3, 7, 7, 7, 7, 11, 11, 11, 11, 15, 15, 15, 15);
}

// Red and blue exchanged in every pixel.
BN_INLINE simd::u16x8 swap_red_blue(simd::u16x8 v) { return __builtin_shufflevector(v, v, 2, 1, 0, 3, 6, 5, 4, 7); }
BN_INLINE simd::u16x16 swap_red_blue(simd::u16x16 v) {
  return __builtin_shufflevector(v, v, 2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15);
}

// t / 255 for t below 65535, in every lane.
template <typename U16>
BN_INLINE U16 div255(U16 t) {
  return (t + 1 + (t >> 8)) >> 8;
}

}  // namespace draw
}  // namespace bn
