#include "codec/png/compose.h"

namespace bn {
namespace png {

void alpha_over_pixel(uint8_t* dst, const uint8_t* src) {
  const uint32_t sa = src[3];
  const uint32_t da = dst[3];
  // An opaque source, or anything over a fully transparent destination, replaces all four
  // bytes (colour of a transparent source included); a transparent source leaves dst alone.
  if (sa == 255 || da == 0) {
    dst[0] = src[0];
    dst[1] = src[1];
    dst[2] = src[2];
    dst[3] = src[3];
    return;
  }
  if (sa == 0) return;
  const uint32_t w = (255 - sa) * da;  // destination weight, scaled by 255
  const uint32_t oa = sa + (w + 127) / 255;
  for (int c = 0; c < 3; c++) {
    uint32_t v = (src[c] * sa + (dst[c] * w + 127) / 255 + oa / 2) / oa;
    dst[c] = static_cast<uint8_t>(v > 255 ? 255 : v);
  }
  dst[3] = static_cast<uint8_t>(oa);
}

}  // namespace png
}  // namespace bn
