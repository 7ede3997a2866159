#include "codec/draw/rgb565_rows.h"

#include "codec/cpu/cpu.h"
#include "codec/cpu/simd.h"
#include "codec/draw/vector_pixels.h"

namespace bn {
namespace draw {
namespace {

using namespace simd;

// Four pixels' rgb565 words, each below 65536, in 32-bit lanes, from their working bytes: red
// and blue rounded in the even and odd 16-bit lanes of one register, green in the even lanes of
// another, then put in place.
BN_INLINE i32x4 rgb565_words(u16x8 v) {
  const u32x4 red_blue = as<u32x4>(div255_rounded((v & 0xFF) * 31));
  const u32x4 green = as<u32x4>(div255_rounded((v >> 8) * 63));
  return as<i32x4>(((red_blue << 11) & 0xF800) | ((green << 5) & 0x07E0) | (red_blue >> 16));
}

}  // namespace

BN_PLAIN_FORM void rgb565_to_working_plain(const uint8_t* src, size_t count, uint8_t* work) {
  for (size_t i = 0; i < count; i++) {
    const uint32_t v = src[2 * i] | uint32_t(src[2 * i + 1]) << 8;
    const uint32_t r = v >> 11, g = (v >> 5) & 63, b = v & 31;
    work[4 * i] = static_cast<uint8_t>(r << 3 | r >> 2);
    work[4 * i + 1] = static_cast<uint8_t>(g << 2 | g >> 4);
    work[4 * i + 2] = static_cast<uint8_t>(b << 3 | b >> 2);
    work[4 * i + 3] = 255;
  }
}

BN_PLAIN_FORM void working_to_rgb565_plain(const uint8_t* work, size_t count, uint8_t* dst) {
  for (size_t i = 0; i < count; i++, work += 4) {
    const uint32_t r = (work[0] * 31u + 127) / 255, g = (work[1] * 63u + 127) / 255, b = (work[2] * 31u + 127) / 255;
    const uint32_t v = r << 11 | g << 5 | b;
    dst[2 * i] = static_cast<uint8_t>(v);
    dst[2 * i + 1] = static_cast<uint8_t>(v >> 8);
  }
}

// The pixels' 16-bit words (little-endian, as the format stores them) spread into red and green,
// blue and 255 lanes, interleaved into the working row's bytes.
void rgb565_to_working(const uint8_t* src, size_t count, uint8_t* work) {
  size_t i = 0;
  for (; i + 8 <= count; i += 8) {
    const u16x8 v = load<u16x8>(src + 2 * i);
    const u16x8 r = v >> 11, g = (v >> 5) & 63, b = v & 31;
    const u16x8 red_green = (r << 3) | (r >> 2) | ((g << 2) | (g >> 4)) << 8;
    const u16x8 blue_alpha = (b << 3) | (b >> 2) | 0xFF00;
    store(work + 4 * i, __builtin_shufflevector(red_green, blue_alpha, 0, 8, 1, 9, 2, 10, 3, 11));
    store(work + 4 * i + 16, __builtin_shufflevector(red_green, blue_alpha, 4, 12, 5, 13, 6, 14, 7, 15));
  }
  rgb565_to_working_plain(src + 2 * i, count - i, work + 4 * i);
}

// The words are packed with signed saturation, so they are taken 32768 down and put back after.
void working_to_rgb565(const uint8_t* work, size_t count, uint8_t* dst) {
  size_t i = 0;
  for (; i + 8 <= count; i += 8) {
    const i32x4 lo = rgb565_words(load<u16x8>(work + 4 * i)) - 0x8000;
    const i32x4 hi = rgb565_words(load<u16x8>(work + 4 * i + 16)) - 0x8000;
    store(dst + 2 * i, as<u16x8>(__builtin_ia32_packssdw128(lo, hi)) + 0x8000);
  }
  working_to_rgb565_plain(work + 4 * i, count - i, dst + 2 * i);
}

}  // namespace draw
}  // namespace bn
