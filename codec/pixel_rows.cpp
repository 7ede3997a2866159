#include "codec/pixel_rows.h"

#include "codec/cpu/simd.h"

namespace bn {
namespace png {
namespace {

using namespace simd;

// Byte i of a pixel's output, from its 3 input bytes: red, green and blue are bytes R, 1 and
// 2 - R of the input (R = 0 for RGB, 2 for BGR).
template <size_t R>
BN_INLINE void put_pixel(const uint8_t* s, uint8_t* d) {
  const uint8_t rgba[4] = {s[R], s[1], s[2 - R], 255};
  __builtin_memcpy(d, rgba, 4);
}

// Baseline, RGB: each pixel is read as 4 bytes (the fourth is the next pixel's red, so the last
// pixel is done apart) and stored with its fourth byte replaced by 255.
void rgb24_words(const uint8_t* src, size_t count, uint8_t* out) {
  size_t i = 0;
  for (; i + 1 < count; i++) {
    uint32_t v;
    __builtin_memcpy(&v, src + 3 * i, 4);
    v |= 0xFF000000u;
    __builtin_memcpy(out + 4 * i, &v, 4);
  }
  if (i < count) put_pixel<0>(src + 3 * i, out + 4 * i);
}

// Baseline, BGR: four pixels from three 32-bit loads: w0 = B0 G0 R0 B1, w1 = G1 R1 B2 G2,
// w2 = R2 B3 G3 R3 (little-endian), so no load reaches past the group's 12 bytes.
void bgr24_words(const uint8_t* src, size_t count, uint8_t* out) {
  size_t x = 0;
  for (; x + 4 <= count; x += 4) {
    uint32_t w[3];
    __builtin_memcpy(w, src + 3 * x, 12);
    const uint32_t o[4] = {
        ((w[0] >> 16) & 0xFF) | (w[0] & 0xFF00) | ((w[0] & 0xFF) << 16) | 0xFF000000u,
        ((w[1] >> 8) & 0xFF) | ((w[1] & 0xFF) << 8) | ((w[0] >> 24) << 16) | 0xFF000000u,
        (w[2] & 0xFF) | ((w[1] >> 24) << 8) | (((w[1] >> 16) & 0xFF) << 16) | 0xFF000000u,
        (w[2] >> 24) | (((w[2] >> 16) & 0xFF) << 8) | (((w[2] >> 8) & 0xFF) << 16) | 0xFF000000u,
    };
    __builtin_memcpy(out + 4 * x, o, 16);
  }
  for (; x < count; x++) put_pixel<2>(src + 3 * x, out + 4 * x);
}

// Byte shuffles (pshufb): four pixels from one 16-byte load, whose last 4 bytes are not used
// (so the loop stops 6 pixels before the end: 3i + 16 bytes must lie in the row), or with AVX2
// eight pixels from two overlapping 16-byte loads at 3i and 3i + 12, one in each 128-bit lane
// (vpshufb works within lanes). Byte 3 of each output pixel takes input byte 0 and is then set
// to 255.
#define BN_PIXEL(k, R, o) o + 3 * k + R, o + 3 * k + 1, o + 3 * k + 2 - R, o
#define BN_LANE(R, o) BN_PIXEL(0, R, o), BN_PIXEL(1, R, o), BN_PIXEL(2, R, o), BN_PIXEL(3, R, o)

template <size_t R>
BN_INLINE void shuffle_rows_16(const uint8_t* src, size_t count, uint8_t* out) {
  u8x16 alpha = {};
  for (int k = 3; k < 16; k += 4) alpha[k] = 255;
  size_t i = 0;
  for (; i + 6 <= count; i += 4) {
    const u8x16 v = load<u8x16>(src + 3 * i);
    store(out + 4 * i, __builtin_shufflevector(v, v, BN_LANE(R, 0)) | alpha);
  }
  for (; i < count; i++) put_pixel<R>(src + 3 * i, out + 4 * i);
}

template <size_t R>
BN_INLINE void shuffle_rows_32(const uint8_t* src, size_t count, uint8_t* out) {
  u8x32 alpha = {};
  for (int k = 3; k < 32; k += 4) alpha[k] = 255;
  size_t i = 0;
  for (; i + 10 <= count; i += 8) {
    const u8x16 lo = load<u8x16>(src + 3 * i), hi = load<u8x16>(src + 3 * i + 12);
    const u8x32 v = __builtin_shufflevector(lo, hi, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18,
                                            19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31);
    store(out + 4 * i, __builtin_shufflevector(v, v, BN_LANE(R, 0), BN_LANE(R, 16)) | alpha);
  }
  shuffle_rows_16<R>(src + 3 * i, count - i, out + 4 * i);
}

#undef BN_LANE
#undef BN_PIXEL

BN_TARGET_SSSE3 void rgb24_ssse3(const uint8_t* src, size_t count, uint8_t* out) { shuffle_rows_16<0>(src, count, out); }
BN_TARGET_AVX2 void rgb24_avx2(const uint8_t* src, size_t count, uint8_t* out) { shuffle_rows_32<0>(src, count, out); }
BN_TARGET_SSSE3 void bgr24_ssse3(const uint8_t* src, size_t count, uint8_t* out) { shuffle_rows_16<2>(src, count, out); }
BN_TARGET_AVX2 void bgr24_avx2(const uint8_t* src, size_t count, uint8_t* out) { shuffle_rows_32<2>(src, count, out); }

Choice<Rgb24RowFn> gRgb24Choice, gBgr24Choice;

}  // namespace

const Variant<Rgb24RowFn> kRgb24Variants[kRgb24VariantCount] = {
    {"avx2", kCpuAvx2 | kCpuSsse3, rgb24_avx2},
    {"ssse3", kCpuSsse3, rgb24_ssse3},
    {"sse2", 0, rgb24_words},
};
const Variant<Rgb24RowFn> kBgr24Variants[kRgb24VariantCount] = {
    {"avx2", kCpuAvx2 | kCpuSsse3, bgr24_avx2},
    {"ssse3", kCpuSsse3, bgr24_ssse3},
    {"sse2", 0, bgr24_words},
};

// A few pixels (a short run-length packet) are not worth the call through the table.
const size_t kFewPixels = 8;

void rgb24_to_rgba8(const uint8_t* src, size_t count, uint8_t* out) {
  if (count >= kFewPixels) {
    choose(gRgb24Choice, kRgb24Variants)(src, count, out);
    return;
  }
  for (size_t i = 0; i < count; i++) put_pixel<0>(src + 3 * i, out + 4 * i);
}

void bgr24_to_rgba8(const uint8_t* src, size_t count, uint8_t* out) {
  if (count >= kFewPixels) {
    choose(gBgr24Choice, kBgr24Variants)(src, count, out);
    return;
  }
  for (size_t i = 0; i < count; i++) put_pixel<2>(src + 3 * i, out + 4 * i);
}

void swap_red_blue32(const uint8_t* src, size_t count, uint8_t* out) {
  for (size_t x = 0; x < count; x++) {
    uint32_t v;
    __builtin_memcpy(&v, src + 4 * x, 4);
    v = (v & 0xFF00FF00u) | ((v >> 16) & 0xFF) | ((v & 0xFF) << 16);
    __builtin_memcpy(out + 4 * x, &v, 4);
  }
}

}  // namespace png
}  // namespace bn
