// TGA structure for `info -v`: image type, colour map, size and origin, pixel depth, run-length
// coding, the image ID and the TGA 2.0 footer, as the reader read its header.
#include <string>

#include "tools/bnimg_inspect.h"

namespace bnimg {
namespace {

// Bits of the descriptor byte. Both clear means that the first pixel is at the bottom left.
const uint8_t kTopToBottom = 0x20;
const uint8_t kRightToLeft = 0x10;
const uint32_t kRunLengthTypes = 8;  // types 9 to 11 are 1 to 3, run-length coded

const char* const kImageTypes[] = {"no image data", "colour-mapped", "true colour", "grey"};
const char* const kMapTypes[] = {"none", "present"};

}  // namespace

void Structure::tga_header(const bn::png::TgaHeader& header, bool footer) {
  tga_.header = header;
  tga_.footer = footer;
}

std::string Structure::tga_text() const {
  std::string out;
  if (!tga_.header) {
    add_line(out, 1, "header: not read");
    return out;
  }
  const bn::png::TgaHeader& h = *tga_.header;
  const bool rle = h.image_type > kRunLengthTypes;
  const uint32_t base = rle ? h.image_type - kRunLengthTypes : h.image_type;
  add_line(out, 1, "image type %u (%s%s), %ux%u, pixel depth %u, attribute bits %u", h.image_type,
           rle ? "run-length " : "", name_of(base, kImageTypes, 4), h.width, h.height, h.depth, h.descriptor & 0x0Fu);
  add_line(out, 1, "run-length coded: %s", rle ? "yes" : "no");
  if (h.map_type == 0 && h.map_length == 0) {
    add_line(out, 1, "colour map: none");
  } else {
    add_line(out, 1, "colour map: type %u (%s), first %u, length %u, entry size %u bits", h.map_type,
             name_of(h.map_type, kMapTypes, 2), h.map_first, h.map_length, h.map_entry_bits);
  }
  add_line(out, 1, "origin: %s-%s (descriptor 0x%02x)", h.descriptor & kTopToBottom ? "top" : "bottom",
           h.descriptor & kRightToLeft ? "right" : "left", h.descriptor);
  add_line(out, 1, "image ID: %u bytes", h.id_length);
  add_line(out, 1, "footer: %s", tga_.footer ? "TGA 2.0 (TRUEVISION-XFILE.)" : "none");
  return out;
}

}  // namespace bnimg
