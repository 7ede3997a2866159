// Whole-row conversions of 3- and 4-byte pixels to RGBA8: PNG's RGB, and the blue-first orders
// BMP and TGA store. Little-endian word loads (the library targets x86_64 only).
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "codec/cpu/cpu.h"

namespace bn {
namespace png {

// count pixels of red, green, blue -> red, green, blue, 255.
void rgb24_to_rgba8(const uint8_t* src, size_t count, uint8_t* out);
// count pixels of blue, green, red -> red, green, blue, 255.
void bgr24_to_rgba8(const uint8_t* src, size_t count, uint8_t* out);
// Their forms, best first (codec/cpu/cpu.h): byte shuffles with AVX2 and SSSE3, and 32-bit
// words (baseline).
typedef void (*Rgb24RowFn)(const uint8_t* src, size_t count, uint8_t* out);
const size_t kRgb24VariantCount = 3;
extern const Variant<Rgb24RowFn> kRgb24Variants[kRgb24VariantCount];
extern const Variant<Rgb24RowFn> kBgr24Variants[kRgb24VariantCount];
// count pixels of 4 bytes with the first and third swapped: blue, green, red, alpha <->
// red, green, blue, alpha (the same operation both ways).
void swap_red_blue32(const uint8_t* src, size_t count, uint8_t* out);

}  // namespace png
}  // namespace bn
