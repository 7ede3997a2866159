// GIMP XCF: the composite of the visible layers, read in place from the caller's buffer.
#include "codec/bytes.h"
#include "codec/png/compose.h"
#include "codec/readers.h"
#include "codec/xcf/xcf_structure.h"
#include "crt/string.h"

namespace bn {
namespace png {

namespace {

// Composes one decoded layer onto the canvas with the straight-alpha over operator. Rows and
// columns that fall outside the canvas are dropped.
void compose_layer(const XcfLayerInfo& layer, const uint8_t* pixels, uint32_t canvas_width, uint32_t canvas_height,
                   uint8_t* canvas) {
  for (uint32_t r = 0; r < layer.height; r++) {
    const int64_t y = static_cast<int64_t>(layer.offset_y) + r;
    if (y < 0 || y >= canvas_height) continue;
    // Columns c with 0 <= offset_x + c < canvas_width.
    const int64_t first = layer.offset_x < 0 ? -static_cast<int64_t>(layer.offset_x) : 0;
    int64_t last = static_cast<int64_t>(canvas_width) - layer.offset_x;  // exclusive
    if (last > layer.width) last = layer.width;
    if (first >= last) continue;
    const uint8_t* src = pixels + (static_cast<uint64_t>(r) * layer.width + first) * 4;
    uint8_t* dst = canvas + (static_cast<uint64_t>(y) * canvas_width + (layer.offset_x + first)) * 4;
    for (int64_t c = first; c < last; c++, src += 4, dst += 4) alpha_over_pixel(dst, src);
  }
}

bool read_layer_offsets(const uint8_t* data, size_t size, const XcfImageInfo& info, uint64_t pos,
                        bn::vector<uint64_t>& offsets) {
  for (;;) {
    uint64_t o = 0;
    if (!xcf_take_pointer(data, size, pos, info.pointer_size, o)) return false;
    if (o == 0) return !offsets.empty();
    if (o >= size) return false;
    offsets.push_back(o);
  }
}

}  // namespace

bool load_xcf_memory(const uint8_t* data, size_t size, Image& image) {
  clear_image(image);
  XcfImageInfo info;
  uint64_t pos = 0;
  if (!xcf_parse_header(data, size, info, pos)) return false;
  bn::vector<uint64_t> offsets;
  if (!read_layer_offsets(data, size, info, pos, offsets)) return false;
  if (!pixel_count_ok(info.width, info.height)) return false;

  // A small file may claim a huge canvas: the allocation may be refused, and that is a failure.
  bn::vector<uint8_t> canvas;
  if (!canvas.try_resize(static_cast<size_t>(static_cast<uint64_t>(info.width) * info.height * 4))) return false;

  // The first layer of the list is the top one, so the list is composed from its end.
  bn::vector<uint8_t> pixels;
  for (size_t i = offsets.size(); i-- > 0;) {
    XcfLayerInfo layer;
    if (!xcf_parse_layer(data, size, info, offsets[i], layer)) return false;
    if (!layer.visible || layer.opacity == 0) continue;
    if (!xcf_decode_layer_pixels(data, size, info, layer, pixels)) return false;
    compose_layer(layer, pixels.data(), info.width, info.height, canvas.data());
    pixels.reset();
  }

  image.width = info.width;
  image.height = info.height;
  image.pixels = static_cast<bn::vector<uint8_t>&&>(canvas);
  return true;
}

}  // namespace png
}  // namespace bn
