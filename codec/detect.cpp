#include "codec/bytes.h"
#include "codec/formats.h"
#include "codec/readers.h"
#include "crt/string.h"

namespace bn {
namespace png {

const uint8_t kSignature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
const uint8_t kXcfMagic[9] = {'g', 'i', 'm', 'p', ' ', 'x', 'c', 'f', ' '};
const uint8_t kTgaFooterText[kTgaFooterTextSize] = {'T', 'R', 'U', 'E', 'V', 'I', 'S', 'I', 'O',
                                    'N', '-', 'X', 'F', 'I', 'L', 'E', '.'};

void clear_image(Image& image) {
  image.width = 0;
  image.height = 0;
  image.pixels.reset();
}

bool has_tga_footer(const uint8_t* data, size_t size) {
  if (data == nullptr || size < kTgaFooterSize) return false;
  const uint8_t* footer = data + size - kTgaFooterSize;
  return bn_memcmp(footer + kTgaFooterTextAt, kTgaFooterText, kTgaFooterTextSize) == 0 && footer[kTgaFooterSize - 1] == 0;
}

bool looks_like_tga(const uint8_t* data, size_t size) {
  if (data == nullptr || size < kTgaHeaderSize) return false;
  // A TGA 2.0 footer decides on its own, whatever the header says.
  if (has_tga_footer(data, size)) return true;
  const uint32_t id_length = data[0];
  const uint32_t map_type = data[1];
  const uint32_t image_type = data[2];
  const uint32_t map_length = load_le16(data + 5);
  const uint32_t entry_bits = data[7];
  const uint32_t width = load_le16(data + 12);
  const uint32_t height = load_le16(data + 14);
  const uint32_t depth = data[16];

  if (map_type > 1) return false;
  if (!(image_type == 1 || image_type == 2 || image_type == 3 || image_type == 9 || image_type == 10 ||
        image_type == 11)) {
    return false;
  }
  if (width == 0 || height == 0) return false;
  if (map_type == 0 && map_length != 0) return false;
  if (map_type == 1) {
    if (map_length == 0) return false;
    if (!(entry_bits == 15 || entry_bits == 16 || entry_bits == 24 || entry_bits == 32)) return false;
  }
  const uint32_t base_type = image_type < 8 ? image_type : image_type - 8;
  if (base_type == 1 && !(depth == 8 || depth == 16)) return false;
  if (base_type == 2 && !(depth == 15 || depth == 16 || depth == 24 || depth == 32)) return false;
  if (base_type == 3 && !(depth == 8 || depth == 16)) return false;

  uint64_t header = kTgaHeaderSize + static_cast<uint64_t>(id_length);
  if (map_type == 1) header += static_cast<uint64_t>((entry_bits + 7) / 8) * map_length;
  // At least one byte of pixel data must follow the colour map.
  return header < size;
}

bool is_png_signature(const uint8_t* data, size_t size) {
  return data != nullptr && size >= 8 && bn_memcmp(data, kSignature, 8) == 0;
}

bool is_bmp_magic(const uint8_t* data, size_t size) {
  return data != nullptr && size >= 2 && data[0] == 'B' && data[1] == 'M';
}

// The XCF reader needs 30 bytes, but 14 make the format: the magic and the version field.
bool is_xcf_magic(const uint8_t* data, size_t size) {
  return data != nullptr && size >= 14 && bn_memcmp(data, kXcfMagic, 9) == 0;
}

int detect_format(const uint8_t* data, size_t size) {
  const FormatEntry* format = format_of_bytes(data, size);
  return format != nullptr ? format->code : None;
}

}  // namespace png
}  // namespace bn
