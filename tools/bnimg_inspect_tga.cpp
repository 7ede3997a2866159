// TGA structure for `info -v`: image type, colour map, size and origin, pixel depth, run-length
// coding, the image ID and the TGA 2.0 footer.
#include <cstdio>
#include <cstring>
#include <string>

#include "codec/bytes.h"
#include "codec/image.h"
#include "tools/bnimg_inspect.h"

namespace bnimg {
namespace {

using bn::png::kTgaFooterSize;
using bn::png::kTgaFooterTextAt;
using bn::png::kTgaHeaderSize;
// Bits of the descriptor byte. Both clear means that the first pixel is at the bottom left.
const uint8_t kTopToBottom = 0x20;
const uint8_t kRightToLeft = 0x10;
const uint32_t kRunLengthTypes = 8;  // types 9 to 11 are 1 to 3, run-length coded

const char* const kImageTypes[] = {"no image data", "colour-mapped", "true colour", "grey"};
const char* const kMapTypes[] = {"none", "present"};

// The footer is found by counting back from the end, so the size check must come before the
// pointer is formed. Both the text and a zero as the very last byte are required.
bool has_footer(const uint8_t* data, size_t size) {
  if (!bn::available(size, 0, kTgaFooterSize)) return false;
  const uint8_t* f = data + size - kTgaFooterSize;
  return std::memcmp(f + kTgaFooterTextAt, bn::png::kTgaFooterText, sizeof(bn::png::kTgaFooterText)) == 0 &&
         f[kTgaFooterSize - 1] == 0;
}

}  // namespace

// Once the 18 header bytes are known to be there, every field is read and shown, even if its value
// makes no sense; only the image ID and the footer look at the size again.
std::string describe_tga(const uint8_t* data, size_t size) {
  std::string out;
  if (!bn::available(size, 0, kTgaHeaderSize)) {
    add_line(out, 1, "header: the file ends inside the 18-byte header");
    return out;
  }
  const uint32_t id_length = data[0];
  const uint32_t map_type = data[1];
  const uint32_t image_type = data[2];
  const uint32_t map_first = bn::load_le16(data + 3);
  const uint32_t map_length = bn::load_le16(data + 5);
  const uint32_t entry_bits = data[7];
  const uint32_t width = bn::load_le16(data + 12);
  const uint32_t height = bn::load_le16(data + 14);
  const uint32_t depth = data[16];
  const uint8_t descriptor = data[17];

  // Type 10 gives base 2, "run-length true colour". Type 8 itself is not above the limit, so it
  // stays 8 and is named unknown, as is 32, whose base is 24.
  const bool rle = image_type > kRunLengthTypes;
  const uint32_t base = rle ? image_type - kRunLengthTypes : image_type;
  add_line(out, 1, "image type %u (%s%s), %ux%u, pixel depth %u, attribute bits %u", image_type,
           rle ? "run-length " : "", name_of(base, kImageTypes, 4), width, height, depth, descriptor & 0x0Fu);
  add_line(out, 1, "run-length coded: %s", rle ? "yes" : "no");
  // Both must be 0: a length given with map type 0 is still printed, so the contradiction can be
  // seen.
  if (map_type == 0 && map_length == 0) {
    add_line(out, 1, "colour map: none");
  } else {
    add_line(out, 1, "colour map: type %u (%s), first %u, length %u, entry size %u bits", map_type,
             name_of(map_type, kMapTypes, 2), map_first, map_length, entry_bits);
  }
  // 0x20 reads as top-left, 0x00 as bottom-left.
  add_line(out, 1, "origin: %s-%s (descriptor 0x%02x)", descriptor & kTopToBottom ? "top" : "bottom",
           descriptor & kRightToLeft ? "right" : "left", descriptor);
  // The ID follows the header directly; a length of 0 always fits.
  add_line(out, 1, "image ID: %u bytes%s", id_length,
           bn::available(size, kTgaHeaderSize, id_length) ? "" : " (past the end of the file)");
  add_line(out, 1, "footer: %s", has_footer(data, size) ? "TGA 2.0 (TRUEVISION-XFILE.)" : "none");
  return out;
}

}  // namespace bnimg
