// Where one axis of a scaled draw takes its pixels: a source of s pixels drawn over d
// destination pixels (s and d at most kMaxExtent, so every product below fits in 64 bits).
//
// Nearest: destination pixel i shows source pixel ((2i + 1) x s) / (2d), the one under its
// centre.
//
// Smooth, as taps: the source pixels first, first + 1, ... with weights summing to 256.
// - Shrinking (s > d): area averaging. Pixel i covers the source span [i s / d, (i + 1) s / d);
//   with C(j) the part of that span left of the end of source pixel j, scaled to 256 and
//   rounded (C = (covered x d x 256 + s / 2) / s in units of 1/d of a source pixel), the
//   weight of pixel j is C(j) - C(j - 1).
// - Growing or equal (s <= d): bilinear. Pixel i's centre lies at x = (i + 1/2) s / d - 1/2
//   in the source; left of the first pixel's centre or right of the last one's it takes that
//   pixel alone (the edges are extended); otherwise j = floor(x) and j + 1 with the weight of
//   j + 1 the fraction of x, scaled to 256 and rounded half up.
#pragma once
#include <stddef.h>
#include <stdint.h>

namespace bn {
namespace draw {

inline uint32_t nearest_source(uint64_t i, uint64_t s, uint64_t d) { return static_cast<uint32_t>((2 * i + 1) * s / (2 * d)); }

// The most taps any destination pixel of this axis has.
inline uint32_t max_taps(uint64_t s, uint64_t d) { return s > d ? static_cast<uint32_t>((s + d - 1) / d + 1) : 2; }

// Pixel i's taps: sets first and weights[0 .. count) and answers count (at most max_taps).
uint32_t smooth_taps(uint64_t i, uint64_t s, uint64_t d, uint32_t* first, uint16_t* weights);
// The same first and count, without the weights.
uint32_t smooth_span(uint64_t i, uint64_t s, uint64_t d, uint32_t* first);

}  // namespace draw
}  // namespace bn
