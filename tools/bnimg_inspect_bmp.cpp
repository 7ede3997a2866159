// BMP structure for `info -v`: the header kind (named by its size), size and row order, bit
// count, compression, the channel masks in use and the palette, as the reader took them.
#include <cstdio>
#include <string>

#include "tools/bnimg_inspect.h"

namespace bnimg {
namespace {

// Indexed by the compression number; the count of 7 passed to name_of in describe_bmp must follow
// any change here.
const char* const kCompression[] = {"none", "RLE8", "RLE4", "bit fields", "JPEG", "PNG", "alpha bit fields"};

// Only a label for the output. Which fields are read depends on the size itself, so an unknown
// size of 40 or more is still parsed as an information header.
const char* header_kind(uint32_t size) {
  switch (size) {
    case 12: return "core (OS/2 1.x)";
    case 16: return "OS/2 2.x, short";
    case 40: return "info";
    case 52: return "info + RGB masks (V2)";
    case 56: return "info + RGBA masks (V3)";
    case 64: return "OS/2 2.x";
    case 108: return "V4";
    case 124: return "V5";
    default: return "unknown";
  }
}

}  // namespace

void Structure::bmp_header(const bn::png::BmpHeader& header, uint32_t size_field, uint64_t file_size) {
  bmp_.header = header;
  bmp_.size_field = size_field;
  bmp_.file_size = file_size;
}

void Structure::bmp_masks(const bn::png::BmpMasks& masks, bool stored) {
  bmp_.masks = masks;
  bmp_.masks_stored = stored;
}

void Structure::bmp_palette(uint64_t entries, uint32_t entry_bytes, uint64_t at) {
  bmp_.palette_read = true;
  bmp_.palette_entries = entries;
  bmp_.palette_entry_bytes = entry_bytes;
  bmp_.palette_at = at;
}

std::string Structure::bmp_text() const {
  std::string out;
  if (!bmp_.header) {
    add_line(out, 1, "header: not read");
    return out;
  }
  const bn::png::BmpHeader& h = *bmp_.header;
  add_line(out, 1, "file header: size field %u (file %llu bytes), pixel data at %u", bmp_.size_field,
           static_cast<unsigned long long>(bmp_.file_size), h.pixel_offset);
  add_line(out, 1, "header: %s, %u bytes; %ux%llu, %s, planes %u", header_kind(h.header_size), h.header_size, h.width,
           static_cast<unsigned long long>(h.rows), h.top_down ? "top-down" : "bottom-up", h.planes);
  add_line(out, 1, "bit count %u, compression %u (%s)", h.bits_per_pixel, h.compression,
           name_of(h.compression, kCompression, 7));
  if (bmp_.masks) {
    const bn::png::BmpMasks& m = *bmp_.masks;
    if (m.red != 0 || m.green != 0 || m.blue != 0 || m.alpha != 0) {
      char alpha[32] = "";
      if (m.alpha != 0) std::snprintf(alpha, sizeof alpha, ", alpha 0x%08x", m.alpha);
      add_line(out, 1, "masks (%s): red 0x%08x, green 0x%08x, blue 0x%08x%s", bmp_.masks_stored ? "stored" : "default",
               m.red, m.green, m.blue, alpha);
    }
  }
  if (bmp_.palette_read && bmp_.palette_entries != 0) {
    add_line(out, 1, "palette: %llu entries of %u bytes at %llu", static_cast<unsigned long long>(bmp_.palette_entries),
             bmp_.palette_entry_bytes, static_cast<unsigned long long>(bmp_.palette_at));
  } else if (bmp_.palette_read && h.colours_used != 0) {
    add_line(out, 1, "palette: none used (the header lists %u colours)", h.colours_used);
  } else if (bmp_.palette_read) {
    add_line(out, 1, "palette: none");
  }
  return out;
}

}  // namespace bnimg
