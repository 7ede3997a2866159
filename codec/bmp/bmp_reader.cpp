#include "codec/bmp/bmp_layout.h"
#include "codec/bmp/bmp_reader.h"

#include "codec/bytes.h"
#include "codec/readers.h"
#include "codec/refusal.h"
#include "codec/visitor.h"
#include "crt/string.h"
#include "crt/vector.h"

namespace bn {
namespace png {

namespace {

using namespace bmp;

// Rules checked for both header kinds.
const char kZeroWidth[] = "zero or negative width";
const char kZeroHeight[] = "zero height";

uint64_t field_at(const BmpHeader& h, uint64_t core_at, uint64_t info_at) { return h.core ? core_at : info_at; }

bool read_header(const uint8_t* data, size_t size, BmpHeader& h) {
  if (size < kFileHeaderSize + kCoreHeaderSize) return BN_REFUSED("headers past the end", 0);
  h.header_size = load_le32(data + kHeaderSizeAt);
  h.pixel_offset = load_le32(data + kPixelOffsetAt);
  h.core = h.header_size == kCoreHeaderSize;
  if (h.core) {
    // OS/2 1.x core header: unsigned 16-bit sizes, always bottom to top, never compressed.
    h.width = load_le16(data + kWidthAt);
    h.rows = load_le16(data + kCoreHeightAt);
    h.top_down = false;
    h.planes = load_le16(data + kCorePlanesAt);
    h.bits_per_pixel = load_le16(data + kCoreBitsAt);
    h.compression = kCompressionNone;
    h.colours_used = 0;
    if (h.width == 0) return BN_REFUSED(kZeroWidth, kWidthAt);
    if (h.rows == 0) return BN_REFUSED(kZeroHeight, kCoreHeightAt);
  } else {
    // Every size from 40 up is an information header (40, 52, 56, 64, 108, 124, ...): the
    // fields used here sit at the same offsets in all of them.
    if (h.header_size < kInfoHeaderSize) return BN_REFUSED("header size not supported", kHeaderSizeAt);
    if (!available(size, 0, kFileHeaderSize + static_cast<uint64_t>(h.header_size))) {
      return BN_REFUSED("information header past the end", kHeaderSizeAt);
    }
    const int32_t width = static_cast<int32_t>(load_le32(data + kWidthAt));
    const int32_t height = static_cast<int32_t>(load_le32(data + kInfoHeightAt));
    if (width <= 0) return BN_REFUSED(kZeroWidth, kWidthAt);
    if (height == 0) return BN_REFUSED(kZeroHeight, kInfoHeightAt);
    h.width = static_cast<uint32_t>(width);
    // A negative height stores rows top to bottom; -2^31 has no positive int32, so negate in 64 bits.
    h.top_down = height < 0;
    h.rows = height < 0 ? static_cast<uint64_t>(-static_cast<int64_t>(height)) : static_cast<uint64_t>(height);
    h.planes = load_le16(data + kInfoPlanesAt);
    h.bits_per_pixel = load_le16(data + kInfoBitsAt);
    h.compression = load_le32(data + kInfoCompressionAt);
    h.colours_used = load_le32(data + kInfoColoursUsedAt);
  }
  if (h.planes != 1) return BN_REFUSED("plane count not supported", field_at(h, kCorePlanesAt, kInfoPlanesAt));
  if (h.pixel_offset >= size) return BN_REFUSED("pixel data offset past the end", kPixelOffsetAt);
  BN_VISIT(bmp_header(BmpHeader(h), load_le32(data + 2), size));  // a copy: h stays in registers
  return true;
}

// Compressions 1 and 2 are run-length encodings of 8- and 4-bit rows; 4 and 5 embed a JPEG or
// a PNG stream. None is decoded here.
bool refuse_compression(uint32_t compression) {
  if (compression == kCompressionRle8 || compression == kCompressionRle4) {
    return BN_REFUSED("run-length compression not supported", kInfoCompressionAt);
  }
  if (compression == kCompressionJpeg) return BN_REFUSED("JPEG compression not supported", kInfoCompressionAt);
  if (compression == kCompressionPng) return BN_REFUSED("PNG compression not supported", kInfoCompressionAt);
  return BN_REFUSED("compression not supported", kInfoCompressionAt);
}

// The masks of compressions 3 and 6. A 40-byte header (or any under 52) keeps them right after
// itself, where the buffer must hold them; from 52 bytes on they are part of the header, and
// alpha is from 56 on.
bool read_masks(const uint8_t* data, size_t size, const BmpHeader& h, BmpMasks& m) {
  m = BmpMasks{0, 0, 0, 0};
  if (h.compression == kCompressionNone) return true;
  if (h.compression != kCompressionBitFields && h.compression != kCompressionAlphaBitFields) {
    return refuse_compression(h.compression);
  }
  const bool alpha_beside = h.header_size < 52 && h.compression == kCompressionAlphaBitFields;
  const bool alpha_inside = h.header_size >= 56;
  const uint64_t end = kMasksAt + ((alpha_beside || alpha_inside) ? 16 : 12);
  if (!available(size, 0, end)) return BN_REFUSED("masks past the end", kMasksAt);
  m.red = load_le32(data + kMasksAt);
  m.green = load_le32(data + kMasksAt + 4);
  m.blue = load_le32(data + kMasksAt + 8);
  if (alpha_beside || alpha_inside) m.alpha = load_le32(data + kMasksAt + 12);
  return true;
}

void apply_default_masks(uint32_t bits_per_pixel, BmpMasks& m) {
  if (m.red != 0 || m.green != 0 || m.blue != 0) return;
  if (bits_per_pixel == 16) {
    m.red = 0x7C00;
    m.green = 0x03E0;
    m.blue = 0x001F;
  } else if (bits_per_pixel == 32) {
    m.red = 0x00FF0000;
    m.green = 0x0000FF00;
    m.blue = 0x000000FF;
    m.alpha = 0xFF000000;
  }
}

uint64_t palette_start(const BmpHeader& h) {
  if (h.header_size == kCoreHeaderSize) return kFileHeaderSize + kCoreHeaderSize;
  uint64_t start = kFileHeaderSize + static_cast<uint64_t>(h.header_size);
  // Only a header of exactly 40 bytes is followed by separate mask fields.
  if (h.header_size == kInfoHeaderSize && h.compression == kCompressionBitFields) start += 12;
  if (h.header_size == kInfoHeaderSize && h.compression == kCompressionAlphaBitFields) start += 16;
  return start;
}

// The palette may overlap the pixel data: nothing ties it to the pixel offset. Entries are
// always opaque; the fourth byte of a 4-byte entry is never alpha.
bool read_palette(const uint8_t* data, size_t size, const BmpHeader& h, BmpPalette& palette) {
  const uint64_t start = palette_start(h);
  const uint64_t entry = h.header_size == kCoreHeaderSize ? 3 : 4;
  const uint64_t count = h.colours_used != 0 ? h.colours_used : static_cast<uint64_t>(1) << h.bits_per_pixel;
  if (start > size || count * entry > size - start) return BN_REFUSED("palette past the end", start);
  bn_memset(palette.rgba, 0, sizeof(palette.rgba));
  palette.count = count;
  const uint64_t used = count < 256 ? count : 256;
  for (uint64_t i = 0; i < used; i++) {
    const uint8_t* e = data + start + i * entry;
    const uint8_t rgba[4] = {e[2], e[1], e[0], 255};
    __builtin_memcpy(&palette.rgba[i], rgba, 4);
  }
  BN_VISIT(bmp_palette(count, static_cast<uint32_t>(entry), start));
  return true;
}

bool supported_depth(uint32_t bits) {
  return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

// Every alpha byte of a 32-bit image came out 0: the fourth bytes were padding, not alpha.
void make_opaque(uint8_t* pixels, uint64_t count) {
  for (uint64_t i = 0; i < count; i++) pixels[4 * i + 3] = 255;
}

}  // namespace

bool load_bmp_memory(const uint8_t* data, size_t size, Image& image) {
  if (data == nullptr) return false;
  BmpHeader h = {};  // zeroed: the compiler cannot see that every refusal answers false
  if (!read_header(data, size, h)) return false;
  BmpMasks masks;
  if (!read_masks(data, size, h, masks)) return false;
#if BN_VISITS
  const bool masks_stored = masks.red != 0 || masks.green != 0 || masks.blue != 0;
#endif
  apply_default_masks(h.bits_per_pixel, masks);
  BN_VISIT(bmp_masks(BmpMasks(masks), masks_stored));
  BmpPalette palette;
  palette.count = 0;
  if (h.bits_per_pixel <= 8 && !read_palette(data, size, h, palette)) return false;
  if (h.bits_per_pixel > 8) BN_VISIT(bmp_palette(0, 0, 0));  // none is read
  if (!supported_depth(h.bits_per_pixel)) {
    return BN_REFUSED("bit count not supported", field_at(h, kCoreBitsAt, kInfoBitsAt));
  }

  const uint64_t stride = (static_cast<uint64_t>(h.bits_per_pixel) * h.width + 31) / 32 * 4;
  const uint64_t room = size - h.pixel_offset;
  // stride x rows > room, without the product
  if (stride > room / h.rows) return BN_REFUSED("pixel data past the end", h.pixel_offset);
  if (!pixel_count_ok(h.width, h.rows)) return BN_REFUSED("image too large", kWidthAt);

  // The row data is known to be present; only now is the output sized.
  const uint64_t out_stride = static_cast<uint64_t>(h.width) * 4;
  const uint64_t out_bytes = out_stride * h.rows;
  bn::vector<uint8_t> out;
  if (!out.try_resize_for_overwrite(static_cast<size_t>(out_bytes))) return BN_REFUSED_ALLOCATION(out_bytes);

  const BmpMaskedRows masked(masks, h.bits_per_pixel);
  uint32_t alpha_or = 0;
  for (uint64_t r = 0; r < h.rows; r++) {
    const uint64_t stored = h.top_down ? r : h.rows - 1 - r;
    const uint8_t* src = data + h.pixel_offset + stored * stride;
    uint8_t* dst = out.data() + r * out_stride;
    bool ok = true;
    switch (h.bits_per_pixel) {
      case 1: ok = bmp_row_indexed1(src, h.width, palette, dst); break;
      case 4: ok = bmp_row_indexed4(src, h.width, palette, dst); break;
      case 8: ok = bmp_row_indexed8(src, h.width, palette, dst); break;
      case 24: bmp_row_bgr24(src, h.width, dst); break;
      default: alpha_or |= masked.convert(src, h.width, dst); break;
    }
    if (!ok) {
      const uint64_t at = bmp_index_outside(src, h.width, h.bits_per_pixel, palette);
      return BN_REFUSED("colour index outside the palette", h.pixel_offset + stored * stride + at);
    }
  }
  if (h.bits_per_pixel == 32 && masks.alpha != 0 && alpha_or == 0) {
    make_opaque(out.data(), static_cast<uint64_t>(h.width) * h.rows);
  }

  image.width = h.width;
  image.height = static_cast<uint32_t>(h.rows);
  image.pixels = static_cast<bn::vector<uint8_t>&&>(out);
  return true;
}

}  // namespace png
}  // namespace bn
