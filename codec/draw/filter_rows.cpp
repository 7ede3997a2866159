#include "codec/draw/filter_rows.h"

#include "codec/cpu/simd.h"
#include "codec/draw/vector_pixels.h"

namespace bn {
namespace draw {
namespace {

using namespace simd;

BN_INLINE uint32_t premultiplied(const uint8_t* s, size_t c) {
  return c == 3 ? s[3] : (s[c] * uint32_t(s[3]) + 127) / 255;
}

BN_INLINE void vertical_pixel(const uint8_t* src, uint64_t pitch, const uint16_t* weights, uint32_t rows,
                              uint8_t* out) {
  uint32_t sum[4] = {};
  for (uint32_t r = 0; r < rows; r++) {
    for (size_t c = 0; c < 4; c++) sum[c] += weights[r] * premultiplied(src + r * pitch, c);
  }
  for (size_t c = 0; c < 4; c++) out[c] = static_cast<uint8_t>((sum[c] + 128) >> 8);
}

BN_INLINE void horizontal_pixel(const uint8_t* v, const ColumnTaps& column, const uint16_t* weights, uint8_t* out) {
  uint32_t sum[4] = {};
  for (uint32_t t = 0; t < 2 * column.pairs; t++) {
    for (size_t c = 0; c < 4; c++) sum[c] += weights[4 * t] * uint32_t(v[4 * (column.first + t) + c]);
  }
  for (size_t c = 0; c < 4; c++) out[c] = static_cast<uint8_t>((sum[c] + 128) >> 8);
}

// Premultiplied pixels in 16-bit lanes: s x (a, a, a, 255) / 255, rounded.
template <typename U16>
BN_INLINE U16 premultiply(U16 s) {
  return div255_rounded(s * (alpha_of_pixels(s) | pixel_lanes<U16>(0, 0, 0, 255)));
}

// Eight pixels a step (four registers of 16-bit lanes, for the multiplier's latency), every row
// of the column block into 16-bit sums, which the weights' total of 256 keeps below 65536. The
// last few pixels are the plain form's. SSE2 only: the pass waits on the source rows' memory,
// and 256-bit registers gain nothing measurable over it.
void vertical_sse2(const uint8_t* src, uint64_t pitch, const uint16_t* weights, uint32_t rows, size_t count,
                   uint8_t* out) {
  size_t x = 0;
  for (; x + 8 <= count; x += 8) {
    u16x8 sum0 = {}, sum1 = {}, sum2 = {}, sum3 = {};
    const uint8_t* p = src + 4 * x;
    for (uint32_t r = 0; r < rows; r++, p += pitch) {
      const u16x8 w = splat<u16x8>(weights[r]);
      u16x8 s0, s1, s2, s3;
      widen_pair(load<u8x16>(p), s0, s1);
      widen_pair(load<u8x16>(p + 16), s2, s3);
      sum0 += premultiply(s0) * w;
      sum1 += premultiply(s1) * w;
      sum2 += premultiply(s2) * w;
      sum3 += premultiply(s3) * w;
    }
    store(out + 4 * x, narrow_pair((sum0 + 128) >> 8, (sum1 + 128) >> 8));
    store(out + 4 * x + 16, narrow_pair((sum2 + 128) >> 8, (sum3 + 128) >> 8));
  }
  vertical_plain(src + 4 * x, pitch, weights, rows, count - x, out + 4 * x);
}

// A pair of taps a step: two pixels' lanes times their weights, the halves added at the end.
BN_INLINE void horizontal_body(const uint8_t* v, const ColumnTaps* columns, const uint16_t* weights, size_t count,
                               uint8_t* out) {
  for (size_t i = 0; i < count; i++) {
    const ColumnTaps column = columns[i];
    const uint8_t* p = v + 4 * column.first;
    u16x8 sum = {};
    for (uint32_t k = 0; k < column.pairs; k++, p += 8, weights += 8) {
      sum += as<u16x8>(widen8(p)) * load<u16x8>(weights);
    }
    sum += __builtin_shufflevector(sum, sum, 4, 5, 6, 7, 0, 1, 2, 3);
    store4_narrowed(out + 4 * i, as<i16x8>((sum + 128) >> 8));
  }
}

void horizontal_sse2(const uint8_t* v, const ColumnTaps* columns, const uint16_t* weights, size_t count,
                     uint8_t* out) {
  horizontal_body(v, columns, weights, count, out);
}

png::Choice<VerticalFn> gVerticalChoice;
png::Choice<HorizontalFn> gHorizontalChoice;

}  // namespace

const png::Variant<VerticalFn> kVerticalVariants[kVerticalVariantCount] = {
    {"sse2", 0, vertical_sse2},
};
const png::Variant<HorizontalFn> kHorizontalVariants[kHorizontalVariantCount] = {
    {"sse2", 0, horizontal_sse2},
};

BN_PLAIN_FORM void vertical_plain(const uint8_t* src, uint64_t pitch, const uint16_t* weights, uint32_t rows,
                                  size_t count, uint8_t* out) {
  for (size_t x = 0; x < count; x++) vertical_pixel(src + 4 * x, pitch, weights, rows, out + 4 * x);
}

BN_PLAIN_FORM void horizontal_plain(const uint8_t* v, const ColumnTaps* columns, const uint16_t* weights,
                                    size_t count, uint8_t* out) {
  for (size_t i = 0; i < count; i++) {
    horizontal_pixel(v, columns[i], weights, out + 4 * i);
    weights += 8 * columns[i].pairs;
  }
}

void vertical_pass(const uint8_t* src, uint64_t pitch, const uint16_t* weights, uint32_t rows, size_t count,
                   uint8_t* out) {
  png::choose(gVerticalChoice, kVerticalVariants)(src, pitch, weights, rows, count, out);
}
void horizontal_pass(const uint8_t* v, const ColumnTaps* columns, const uint16_t* weights, size_t count,
                     uint8_t* out) {
  png::choose(gHorizontalChoice, kHorizontalVariants)(v, columns, weights, count, out);
}

}  // namespace draw
}  // namespace bn
