#include "codec/tga/tga_reader.h"

#include "codec/bytes.h"
#include "codec/readers.h"
#include "codec/refusal.h"
#include "codec/visitor.h"
#include "crt/vector.h"

namespace bn {
namespace png {

namespace {

// Where the header fields sit.
const uint64_t kMapTypeAt = 1;
const uint64_t kImageTypeAt = 2;
const uint64_t kMapEntryBitsAt = 7;
const uint64_t kWidthAt = 12;
const uint64_t kHeightAt = 14;
const uint64_t kDepthAt = 16;

// Rules checked at more than one site.
const char kIndexOutside[] = "colour index outside the colour map";
const char kPacketPastEnd[] = "run-length packet past the end";
const char kPixelDataPastEnd[] = "pixel data past the end";

TgaHeader read_header(const uint8_t* data) {
  TgaHeader h;
  h.id_length = data[0];
  h.map_type = data[kMapTypeAt];
  h.image_type = data[kImageTypeAt];
  h.map_first = load_le16(data + 3);
  h.map_length = load_le16(data + 5);
  h.map_entry_bits = data[kMapEntryBitsAt];
  h.width = load_le16(data + kWidthAt);
  h.height = load_le16(data + kHeightAt);
  h.depth = data[kDepthAt];
  h.descriptor = data[17];
  return h;
}

bool map_entry_known(uint32_t bits) { return bits == 15 || bits == 16 || bits == 24 || bits == 32; }

// Colour-map entries to RGBA: 15/16-bit entries are 5-5-5 with bit 15 ignored (opaque), 24-bit
// are blue, green, red, and 32-bit carry their own alpha.
void convert_map(const uint8_t* src, uint32_t entry_bits, uint32_t length, uint32_t* rgba) {
  for (uint32_t i = 0; i < length; i++) {
    uint8_t c[4];
    if (entry_bits <= 16) {
      const uint32_t v = load_le16(src + 2 * static_cast<size_t>(i));
      c[0] = tga_scale5(v >> 10);
      c[1] = tga_scale5(v >> 5);
      c[2] = tga_scale5(v);
      c[3] = 255;
    } else {
      const uint8_t* e = src + static_cast<size_t>(i) * (entry_bits / 8);
      c[0] = e[2];
      c[1] = e[1];
      c[2] = e[0];
      c[3] = entry_bits == 32 ? e[3] : 255;
    }
    __builtin_memcpy(&rgba[i], c, 4);
  }
}

// The most pixels that remain bytes of run-length data can yield: every packet needs its header
// byte and at least one value, and a run packet of 1 + bytes_per_pixel bytes yields 128.
uint64_t best_rle_pixels(uint64_t remain, uint32_t bytes_per_pixel) { return remain / (1 + bytes_per_pixel) * 128; }

// The writer refused a value: its index lies outside the colour map.
bool refuse_index(const uint8_t* data, const TgaPixelWriter& writer) {
  const uint8_t* value = writer.refused_value();
  return BN_REFUSED(kIndexOutside, value != nullptr ? static_cast<uint64_t>(value - data) : kNoOffset);
}

bool decode_rle(const uint8_t* data, size_t size, uint64_t o, uint32_t bytes_per_pixel, TgaPixelWriter& writer) {
  while (writer.remaining() > 0) {
    const uint64_t packet = o;
    if (o >= size) return BN_REFUSED(kPacketPastEnd, packet);
    const uint8_t h = data[o];
    o += 1;
    const uint32_t count = (h & 0x7F) + 1u;
    if (count > writer.remaining()) return BN_REFUSED("run-length packet past the last pixel", packet);
    const uint64_t value_bytes = (h & 0x80) ? bytes_per_pixel : static_cast<uint64_t>(count) * bytes_per_pixel;
    if (!available(size, o, value_bytes)) return BN_REFUSED(kPacketPastEnd, packet);
    const bool ok = (h & 0x80) ? writer.put_run(data + o, count) : writer.put_values(data + o, count);
    if (!ok) return refuse_index(data, writer);
    o += value_bytes;
  }
  // Bytes after the packet that completes the image are ignored.
  return true;
}

}  // namespace

bool load_tga_memory(const uint8_t* data, size_t size, Image& image) {
  if (!looks_like_tga(data, size)) return BN_REFUSED("header not recognised", 0);
  const TgaHeader h = read_header(data);
  BN_VISIT(tga_header(h, has_tga_footer(data, size)));
  // A TGA 2.0 footer passes the format test without the header checks; a header they would
  // refuse (no pixels, an image type without pixel data, a depth without a conversion) cannot
  // make a picture, so it is refused here rather than answered with an empty or blank image.
  if (h.width == 0) return BN_REFUSED("zero width", kWidthAt);
  if (h.height == 0) return BN_REFUSED("zero height", kHeightAt);
  const bool encoded = h.image_type >= 8;
  const uint32_t base_type = encoded ? h.image_type - 8 : h.image_type;
  if (!(h.image_type >= 1 && h.image_type <= 3) && !(h.image_type >= 9 && h.image_type <= 11)) {
    return BN_REFUSED("image type not supported", kImageTypeAt);
  }
  const TgaConvert convert = tga_converter(base_type, h.depth, h.descriptor & 0x0F);
  if (convert == nullptr) return BN_REFUSED("pixel depth not supported", kDepthAt);
  const uint32_t bytes_per_pixel = (h.depth + 7) / 8;

  uint64_t o = kTgaHeaderSize;
  if (!available(size, o, h.id_length)) return BN_REFUSED("image ID past the end", o);
  o += h.id_length;
  uint64_t map_offset = 0;
  if (h.map_type == 1) {
    const uint64_t map_bytes = static_cast<uint64_t>(h.map_length) * ((h.map_entry_bits + 7) / 8);
    if (!available(size, o, map_bytes)) return BN_REFUSED("colour map past the end", o);
    map_offset = o;
    o += map_bytes;
  }
  // Every index of a colour-mapped image is checked against the map, so without one (or with
  // entries of a size that has no conversion) not a single pixel can decode.
  if (base_type == 1 && h.map_type != 1) return BN_REFUSED("colour-mapped image without a colour map", kMapTypeAt);
  if (base_type == 1 && !map_entry_known(h.map_entry_bits)) {
    return BN_REFUSED("colour map entry size not supported", kMapEntryBitsAt);
  }

  // Before the output is sized: the data must be able to fill it. Uncompressed values must all
  // be present; run-length data of R bytes yields at most best_rle_pixels(R) pixels. o is
  // within the buffer: the image ID and the colour map were found to fit.
  const uint64_t pixels = static_cast<uint64_t>(h.width) * h.height;
  const uint64_t remain = size - o;
  if (!encoded && pixels * bytes_per_pixel > remain) return BN_REFUSED(kPixelDataPastEnd, o);
  if (encoded && pixels > best_rle_pixels(remain, bytes_per_pixel)) return BN_REFUSED(kPixelDataPastEnd, o);

  bn::vector<uint32_t> map;
  TgaColourMap colour_map = {nullptr, h.map_first, 0};
  if (base_type == 1) {
    const uint64_t table_bytes = static_cast<uint64_t>(h.map_length) * sizeof(uint32_t);
    if (!map.try_resize_for_overwrite(h.map_length)) return BN_REFUSED_ALLOCATION(table_bytes);
    convert_map(data + map_offset, h.map_entry_bits, h.map_length, map.data());
    colour_map.rgba = map.data();
    colour_map.length = h.map_length;
  }

  bn::vector<uint8_t> out;
  if (!out.try_resize_for_overwrite(static_cast<size_t>(pixels * 4))) return BN_REFUSED_ALLOCATION(pixels * 4);
  TgaPixelWriter writer(out.data(), h.width, h.height, h.descriptor, bytes_per_pixel, convert, colour_map);
  if (encoded) {
    if (!decode_rle(data, size, o, bytes_per_pixel, writer)) return false;
  } else if (!writer.put_values(data + o, pixels)) {
    return refuse_index(data, writer);
  }

  image.width = h.width;
  image.height = h.height;
  image.pixels = static_cast<bn::vector<uint8_t>&&>(out);
  return true;
}

}  // namespace png
}  // namespace bn
