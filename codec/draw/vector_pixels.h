// RGBA8 pixels in 16-bit lanes, four lanes a pixel, for the drawing forms: 2 pixels in a
// 128-bit register (SSE2), 4 in a 256-bit one (AVX2). Generic vectors only, so one body serves
// both targets; every shuffle stays within a pixel (and so within a 128-bit half).
#pragma once
#include "codec/cpu/simd.h"

namespace bn {
namespace draw {

// A register of bytes to two of 16-bit lanes and back, within each 128-bit half (punpcklbw and
// punpckhbw; packuswb), so no lane crosses halves: lo holds bytes 0-7 (and 16-23), hi 8-15
// (and 24-31).
BN_INLINE void widen_pair(simd::u8x16 v, simd::u16x8& lo, simd::u16x8& hi) {
  const simd::u8x16 z = {};
  lo = simd::as<simd::u16x8>(__builtin_shufflevector(v, z, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23));
  hi = simd::as<simd::u16x8>(__builtin_shufflevector(v, z, 8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15, 31));
}
BN_INLINE void widen_pair(simd::u8x32 v, simd::u16x16& lo, simd::u16x16& hi) {
  const simd::u8x32 z = {};
  lo = simd::as<simd::u16x16>(__builtin_shufflevector(v, z, 0, 32, 1, 33, 2, 34, 3, 35, 4, 36, 5, 37, 6, 38, 7, 39, 16,
                                                      48, 17, 49, 18, 50, 19, 51, 20, 52, 21, 53, 22, 54, 23, 55));
  hi = simd::as<simd::u16x16>(__builtin_shufflevector(v, z, 8, 40, 9, 41, 10, 42, 11, 43, 12, 44, 13, 45, 14, 46, 15, 47,
                                                      24, 56, 25, 57, 26, 58, 27, 59, 28, 60, 29, 61, 30, 62, 31, 63));
}
BN_INLINE simd::u8x16 narrow_pair(simd::u16x8 lo, simd::u16x8 hi) {
  const simd::u8x16 a = simd::as<simd::u8x16>(lo), b = simd::as<simd::u8x16>(hi);
  return __builtin_shufflevector(a, b, 0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30);
}
BN_INLINE simd::u8x32 narrow_pair(simd::u16x16 lo, simd::u16x16 hi) {
  const simd::u8x32 a = simd::as<simd::u8x32>(lo), b = simd::as<simd::u8x32>(hi);
  return __builtin_shufflevector(a, b, 0, 2, 4, 6, 8, 10, 12, 14, 32, 34, 36, 38, 40, 42, 44, 46, 16, 18, 20, 22, 24, 26,
                                 28, 30, 48, 50, 52, 54, 56, 58, 60, 62);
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

// (u + 127) / 255 in every lane, for u up to 65025 (a product of two bytes, or a sum of such
// products with weights adding up to 255): t = u + 128 gives it as (t + (t >> 8)) >> 8, and no
// lane passes 65535 on the way.
template <typename U16>
BN_INLINE U16 div255_rounded(U16 u) {
  const U16 t = u + 128;
  return (t + (t >> 8)) >> 8;
}

}  // namespace draw
}  // namespace bn
