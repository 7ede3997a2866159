#include "codec/pixel_rows.h"

namespace bn {
namespace png {

void bgr24_to_rgba8(const uint8_t* src, size_t count, uint8_t* out) {
  // Four pixels from three 32-bit loads: w0 = B0 G0 R0 B1, w1 = G1 R1 B2 G2,
  // w2 = R2 B3 G3 R3 (little-endian), so no load reaches past the group's 12 bytes.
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
  for (; x < count; x++) {
    const uint8_t* s = src + 3 * x;
    const uint8_t rgba[4] = {s[2], s[1], s[0], 255};
    __builtin_memcpy(out + 4 * x, rgba, 4);
  }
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
