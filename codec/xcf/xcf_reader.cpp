// GIMP XCF: the composite of the visible layers, read in place from the caller's buffer.
#include "codec/backing.h"
#include "codec/bytes.h"
#include "codec/readers.h"
#include "codec/refusal.h"
#include "codec/xcf/xcf_structure.h"
#include "crt/string.h"

namespace bn {
namespace png {

namespace {

bool read_layer_offsets(const uint8_t* data, size_t size, const XcfImageInfo& info, uint64_t pos,
                        bn::vector<uint64_t>& offsets) {
  for (;;) {
    const uint64_t field = pos;
    uint64_t o = 0;
    if (!xcf_take_pointer(data, size, pos, info.pointer_size, o)) return BN_REFUSED("layer list past the end", field);
    if (o == 0) return !offsets.empty() || BN_REFUSED("no layers", field);
    if (o >= size) return BN_REFUSED("layer offset past the end", field);
    offsets.push_back(o);
  }
}

// Every painted layer decoded once, its pixels dropped: composed onto a canvas of 0 x 0.
bool painted_layers_decode(const uint8_t* data, size_t size, const XcfImageInfo& info,
                           const bn::vector<uint64_t>& offsets) {
  XcfImageInfo no_canvas = info;
  no_canvas.width = 0;
  no_canvas.height = 0;
  for (size_t i = 0; i < offsets.size(); i++) {
    XcfLayerInfo layer;
    if (!xcf_parse_layer(data, size, info, offsets[i], layer)) return false;
    if (!layer.visible || layer.opacity == 0) continue;
    if (!xcf_compose_layer(data, size, no_canvas, layer, true, nullptr)) return false;
  }
  return true;
}

}  // namespace

bool load_xcf_memory(const uint8_t* data, size_t size, Image& image) {
  clear_image(image);
  XcfImageInfo info;
  uint64_t pos = 0;
  if (!xcf_parse_header(data, size, info, pos)) return false;
  bn::vector<uint64_t> offsets;
  if (!read_layer_offsets(data, size, info, pos, offsets)) return false;
  BN_VISIT(xcf_layer_list(offsets.size()));
  if (!pixel_count_ok(info.width, info.height)) return BN_REFUSED("canvas too large", 14);

  // Before the canvas is sized: every layer must be able to paint it, at a cost the file backs.
  if (!xcf_layers_backed(data, size, info, offsets)) return false;
  // A canvas larger than any the file's own data could fill is legitimate (transparent around
  // small layers), but it is sized only once every painted layer has decoded, so that a small
  // file with damaged tiles costs no such canvas.
  const uint64_t canvas_bytes = static_cast<uint64_t>(info.width) * info.height * 4;
  if (canvas_bytes > rgba_bytes_backed(size) && !painted_layers_decode(data, size, info, offsets)) return false;

  // A refusal of the canvas by the host is a failed load.
  bn::vector<uint8_t> canvas;
  if (!canvas.try_resize_for_overwrite(static_cast<size_t>(canvas_bytes))) return BN_REFUSED_ALLOCATION(canvas_bytes);
  bn_memset(canvas.data(), 0, static_cast<size_t>(canvas_bytes));  // transparent black

  // The first layer of the list is the top one, so the list is composed from its end. Each
  // layer is composed onto the canvas tile by tile as it is decoded.
  bool canvas_blank = true;
  for (size_t i = offsets.size(); i-- > 0;) {
    XcfLayerInfo layer;
    if (!xcf_parse_layer(data, size, info, offsets[i], layer)) return false;
    if (!layer.visible || layer.opacity == 0) continue;
    if (!xcf_compose_layer(data, size, info, layer, canvas_blank, canvas.data())) return false;
    canvas_blank = false;
  }

  image.width = info.width;
  image.height = info.height;
  image.pixels = static_cast<bn::vector<uint8_t>&&>(canvas);
  return true;
}

}  // namespace png
}  // namespace bn
