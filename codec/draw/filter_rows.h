// The two passes of smooth scaling (scale_axis.h gives the taps), on premultiplied RGBA8:
//
//   premultiplied:  p[c] = (s[c] x a + 127) / 255 for red, green and blue; p[alpha] = a
//   vertical:       v[x][c] = (sum over rows r of w[r] x p[r][x][c] + 128) >> 8
//   horizontal:     h[i][c] = (sum over taps t of w[t] x v[first + t][c] + 128) >> 8
//
// Weights sum to 256, so every sum fits in 16 bits and every result in 8; a colour never
// exceeds its alpha. Premultiplying first keeps the colour of transparent pixels out of their
// neighbours.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "codec/cpu/cpu.h"

namespace bn {
namespace draw {

// rows source rows from src, pitch bytes apart, count pixels each, weighted by weights[rows],
// into count premultiplied pixels at out.
typedef void (*VerticalFn)(const uint8_t* src, uint64_t pitch, const uint16_t* weights, uint32_t rows, size_t count,
                           uint8_t* out);

// One destination pixel's taps in the horizontal pass: taps first, first + 1, ... in pairs (a
// pixel with an odd count has a last weight of 0, so the row must hold one pixel more), and its
// weights, four copies of each, one a channel, in the table's weight array in column order.
struct ColumnTaps {
  uint32_t first;
  uint32_t pairs;
};
typedef void (*HorizontalFn)(const uint8_t* v, const ColumnTaps* columns, const uint16_t* weights, size_t count,
                             uint8_t* out);

void vertical_plain(const uint8_t* src, uint64_t pitch, const uint16_t* weights, uint32_t rows, size_t count,
                    uint8_t* out);
void horizontal_plain(const uint8_t* v, const ColumnTaps* columns, const uint16_t* weights, size_t count,
                      uint8_t* out);

// The forms, best first: SSE2 for both passes.
const size_t kVerticalVariantCount = 1;
extern const png::Variant<VerticalFn> kVerticalVariants[kVerticalVariantCount];
const size_t kHorizontalVariantCount = 1;
extern const png::Variant<HorizontalFn> kHorizontalVariants[kHorizontalVariantCount];

// The chosen forms.
void vertical_pass(const uint8_t* src, uint64_t pitch, const uint16_t* weights, uint32_t rows, size_t count,
                   uint8_t* out);
void horizontal_pass(const uint8_t* v, const ColumnTaps* columns, const uint16_t* weights, size_t count,
                     uint8_t* out);

}  // namespace draw
}  // namespace bn
