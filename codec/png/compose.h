// Straight-alpha "over" of one RGBA8 pixel onto another, shared by animated PNG composition and
// XCF layer compositing.
#pragma once
#include <stdint.h>

namespace bn {
namespace png {

// Composes src over dst, in place in dst.
void alpha_over_pixel(uint8_t* dst, const uint8_t* src);

}  // namespace png
}  // namespace bn
