#include "codec/png/apng.h"

#include "codec/backing.h"
#include "codec/bytes.h"
#include "codec/png/compose.h"
#include "codec/png/frame_decoder.h"
#include "codec/refusal.h"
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

// The image's header at the frame's size: depth, colour type and interlacing are the image's.
Header frame_header(const Header& image, const ParsedPng::Frame& frame) {
  Header h = image;
  h.width = frame.width;
  h.height = frame.height;
  return h;
}

uint64_t span_bytes(const bn::vector<ByteSpan>& spans) {
  uint64_t total = 0;
  for (const ByteSpan& span : spans) total = saturating_add(total, span.size);
  return total;
}

// Whether the spans can hold the zlib stream of an image with this header: the rows it needs
// must not exceed what deflate can make of that many bytes. The spans' bytes are added to data.
bool data_can_fill(const Header& header, const bn::vector<ByteSpan>& spans, const DataPlace& place, uint64_t& data) {
  uint64_t needed = 0;
  const uint64_t bytes = span_bytes(spans);
  data = saturating_add(data, bytes);
  return image_data_can_fill(header, bytes, place, needed);
}

// Before the canvas is sized: the default image, when it is the background, and every frame
// must be able to come out of its own data. data receives the bytes of all of it.
bool images_backed(const ParsedPng& parsed, bool background, uint64_t& data) {
  data = 0;
  if (background && !data_can_fill(parsed.header, parsed.idat, idat_place(parsed), data)) return false;
  for (const ParsedPng::Frame& frame : parsed.frames) {
    if (!data_can_fill(frame_header(parsed.header, frame), frame.data, frame_place(parsed, frame), data)) return false;
  }
  return true;
}

// Every frame decoded once, its pixels dropped.
bool frames_decode(const ParsedPng& parsed, const DecodeTables& tables) {
  for (const ParsedPng::Frame& frame : parsed.frames) {
    bn::vector<uint8_t> pixels;
    const DataPlace place = frame_place(parsed, frame);
    if (!decode_png_frame(frame_header(parsed.header, frame), frame.data, tables, pixels, place)) return false;
  }
  return true;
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
  if (!pixel_count_ok(header.width, header.height)) return BN_REFUSED(kImageTooLarge, kIhdrDataOffset);
  const uint64_t canvas_size = static_cast<uint64_t>(header.width) * header.height * 4;
  const bool background = !any_frame_uses_default_image(parsed);
  uint64_t data = 0;
  if (!images_backed(parsed, background, data)) return false;

  out.clear();
  if (!background) {
    // A canvas larger than the frames' data could fill is legitimate (transparent around small
    // frames), but it is sized only once every frame has decoded, so that a small file with a
    // damaged frame costs no such canvas.
    if (canvas_size > rgba_bytes_backed(data) && !frames_decode(parsed, tables)) return false;
    if (!out.try_resize_for_overwrite(static_cast<size_t>(canvas_size))) return BN_REFUSED_ALLOCATION(canvas_size);
    bn_memset(out.data(), 0, static_cast<size_t>(canvas_size));  // transparent black
  } else {
    // The default image is the background: decoded at the canvas size, it is the canvas.
    if (!decode_png_frame(header, parsed.idat, tables, out, idat_place(parsed))) return false;
    if (out.size() != canvas_size) return false;  // cannot happen: the decoder makes the header's size
  }

  for (const ParsedPng::Frame& frame : parsed.frames) {
    bn::vector<uint8_t> pixels;
    if (!decode_png_frame(frame_header(header, frame), frame.data, tables, pixels, frame_place(parsed, frame))) {
      return false;
    }
    draw_frame(frame, pixels.data(), header.width, out.data());
  }
  return true;
}

}  // namespace png
}  // namespace bn
