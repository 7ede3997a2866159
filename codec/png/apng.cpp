#include "codec/png/apng.h"

#include "codec/bytes.h"
#include "codec/png/compose.h"
#include "codec/png/frame_decoder.h"
#include "crt/string.h"

namespace bn {
namespace png {

namespace {

bool any_frame_uses_default_image(const ParsedPng& parsed) {
  for (const ParsedPng::Frame& frame : parsed.frames) {
    if (frame.includes_default_image) return true;
  }
  return false;
}

// The chunk walk has placed the frame wholly on the canvas.
void draw_frame(const ParsedPng::Frame& frame, const uint8_t* pixels, uint32_t canvas_width, uint8_t* canvas) {
  const size_t row_length = static_cast<size_t>(frame.width) * 4;
  const size_t canvas_stride = static_cast<size_t>(canvas_width) * 4;
  for (uint32_t y = 0; y < frame.height; y++) {
    const uint8_t* src = pixels + y * row_length;
    uint8_t* dst = canvas + (static_cast<size_t>(frame.y_offset) + y) * canvas_stride +
                   static_cast<size_t>(frame.x_offset) * 4;
    if (frame.blend_op == 0) {
      bn_memcpy(dst, src, row_length);
    } else {
      for (uint32_t x = 0; x < frame.width; x++) alpha_over_pixel(dst + 4 * x, src + 4 * x);
    }
  }
}

}  // namespace

bool decode_apng_squashed(const ParsedPng& parsed, const DecodeTables& tables, bn::vector<uint8_t>& out) {
  const Header& header = parsed.header;
  if (!pixel_count_ok(header.width, header.height)) return false;
  const size_t canvas_size = static_cast<size_t>(header.width) * header.height * 4;

  out.clear();
  if (any_frame_uses_default_image(parsed)) {
    if (!out.try_resize(canvas_size)) return false;  // transparent black
  } else {
    // The default image is the background: decoded at the canvas size, it is the canvas.
    if (!decode_png_frame(header, parsed.idat, tables, out)) return false;
    if (out.size() != canvas_size) return false;
  }

  for (const ParsedPng::Frame& frame : parsed.frames) {
    Header frame_header = header;
    frame_header.width = frame.width;
    frame_header.height = frame.height;
    bn::vector<uint8_t> pixels;
    if (!decode_png_frame(frame_header, frame.data, tables, pixels)) return false;
    draw_frame(frame, pixels.data(), header.width, out.data());
  }
  return true;
}

}  // namespace png
}  // namespace bn
