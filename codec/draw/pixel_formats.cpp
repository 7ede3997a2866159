#include "codec/draw/pixel_formats.h"

#include "codec/draw/rgb565_rows.h"
#include "codec/pixel_rows.h"
#include "crt/string.h"

namespace bn {
namespace draw {
namespace {

// Red at byte red of each 3-byte pixel (0 for bgr888, 2 for rgb888), blue at 2 - red.
void working_to_24(const uint8_t* work, size_t count, size_t red, uint8_t* dst) {
  for (size_t i = 0; i < count; i++) {
    dst[3 * i + red] = work[4 * i];
    dst[3 * i + 1] = work[4 * i + 1];
    dst[3 * i + 2 - red] = work[4 * i + 2];
  }
}

}  // namespace

uint32_t bytes_per_pixel(PixelFormat format) {
  switch (format) {
    case PixelFormat::xrgb8888:
    case PixelFormat::xbgr8888:
      return 4;
    case PixelFormat::rgb888:
    case PixelFormat::bgr888:
      return 3;
    case PixelFormat::rgb565:
      return 2;
  }
  return 0;
}

bool direct_order(PixelFormat format, ByteOrder* order) {
  if (format == PixelFormat::xrgb8888) *order = kBgrx;
  if (format == PixelFormat::xbgr8888) *order = kRgbx;
  return format == PixelFormat::xrgb8888 || format == PixelFormat::xbgr8888;
}

void read_working_row(PixelFormat format, const uint8_t* dst, size_t count, uint8_t* work) {
  switch (format) {
    case PixelFormat::rgb888:  // blue, green, red in memory
      png::bgr24_to_rgba8(dst, count, work);
      return;
    case PixelFormat::bgr888:
      png::rgb24_to_rgba8(dst, count, work);
      return;
    case PixelFormat::rgb565:
      rgb565_to_working(dst, count, work);
      return;
    case PixelFormat::xrgb8888:
      png::swap_red_blue32(dst, count, work);
      return;
    case PixelFormat::xbgr8888:
      bn_memcpy(work, dst, 4 * count);
      return;
  }
}

void write_working_row(PixelFormat format, const uint8_t* work, size_t count, uint8_t* dst) {
  switch (format) {
    case PixelFormat::rgb888:
      working_to_24(work, count, 2, dst);
      return;
    case PixelFormat::bgr888:
      working_to_24(work, count, 0, dst);
      return;
    case PixelFormat::rgb565:
      working_to_rgb565(work, count, dst);
      return;
    case PixelFormat::xrgb8888:
      png::swap_red_blue32(work, count, dst);
      return;
    case PixelFormat::xbgr8888:
      bn_memcpy(dst, work, 4 * count);
      return;
  }
}

void encode_colour(PixelFormat format, Colour colour, uint8_t* out) {
  const uint8_t work[4] = {colour.red, colour.green, colour.blue, 255};
  write_working_row(format, work, 1, out);
}

}  // namespace draw
}  // namespace bn
