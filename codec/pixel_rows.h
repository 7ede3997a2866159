// Whole-row byte-order conversions between the blue-first orders BMP and TGA store and RGBA8.
// Little-endian word loads (the library targets x86_64 only).
#pragma once
#include <stddef.h>
#include <stdint.h>

namespace bn {
namespace png {

// count pixels of blue, green, red -> red, green, blue, 255.
void bgr24_to_rgba8(const uint8_t* src, size_t count, uint8_t* out);
// count pixels of 4 bytes with the first and third swapped: blue, green, red, alpha <->
// red, green, blue, alpha (the same operation both ways).
void swap_red_blue32(const uint8_t* src, size_t count, uint8_t* out);

}  // namespace png
}  // namespace bn
