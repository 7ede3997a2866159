// Row operations onto 4-byte destination pixels: copy, and "over" of straight or premultiplied
// RGBA8. The destination's byte order is red first (kRgbx: xbgr8888, and the working rows of
// the other formats) or blue first (kBgrx: xrgb8888); its fourth byte is its alpha (255 for
// an opaque framebuffer). For every channel c, with a the source alpha:
//
//   copy:                 out = s[c] (red and blue in the destination's order), alpha 255
//   over, straight:       out = (s[c] x a + d[c] x (255 - a) + 127) / 255, where s[alpha] counts
//                         as 255, so the destination's alpha becomes a + (d x (255 - a) + 127) / 255
//   over, premultiplied:  out = p[c] + (d[c] x (255 - a) + 127) / 255, p[alpha] being a; no
//                         colour above its alpha (as the smooth passes make them)
//
// With an opaque destination the straight form is alpha_over_pixel's arithmetic exactly.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "codec/cpu/cpu.h"

namespace bn {
namespace draw {

enum ByteOrder : uint32_t { kRgbx = 0, kBgrx = 1 };
enum class RowBlend : uint8_t { copy, over, over_premultiplied };

typedef void (*BlendRowFn)(RowBlend blend, ByteOrder order, uint8_t* dst, const uint8_t* src, size_t count);

// The definitions, a pixel at a time.
void blend_row_plain(RowBlend blend, ByteOrder order, uint8_t* dst, const uint8_t* src, size_t count);

// The forms, best first (codec/cpu/cpu.h): AVX2, then SSE2. Each takes the blend and the byte
// order as arguments, so one function a form serves all six.
const size_t kBlendVariantCount = 2;
extern const png::Variant<BlendRowFn> kBlendRowVariants[kBlendVariantCount];

// The chosen form.
void blend_row(RowBlend blend, ByteOrder order, uint8_t* dst, const uint8_t* src, size_t count);

// Premultiplied RGBA8 back to straight, in place: c = (p x 255 + a / 2) / a (at most 255), and
// all zero where a = 0. Plain: it runs only for smooth scaling with copy.
void unpremultiply_row(uint8_t* px, size_t count);

}  // namespace draw
}  // namespace bn
