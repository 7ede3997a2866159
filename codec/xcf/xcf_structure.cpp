// XCF structure: header, image properties, offsets and layer records. Every read is preceded by
// bn::available, so no position sum can overflow whatever the file claims.
#include "codec/xcf/xcf_structure.h"

#include "codec/bytes.h"
#include "codec/image.h"
#include "crt/string.h"

namespace bn {
namespace png {

namespace {

const uint32_t kPropEnd = 0;
const uint32_t kPropColormap = 1;
const uint32_t kPropOpacity = 6;
const uint32_t kPropVisible = 8;
const uint32_t kPropOffsets = 15;
const uint32_t kPropCompression = 17;
const uint32_t kPropFloatOpacity = 33;

bool is_digit(uint8_t c) { return c >= '0' && c <= '9'; }

bool parse_version(const uint8_t* field, uint32_t& version) {
  if (bn_memcmp(field, "file", 4) == 0) {
    version = 0;
    return true;
  }
  if (field[0] != 'v' || !is_digit(field[1]) || !is_digit(field[2]) || !is_digit(field[3])) return false;
  version = 100u * (field[1] - '0') + 10u * (field[2] - '0') + (field[3] - '0');
  return true;
}

// GIMP's float opacity: 0 for f <= 0 and for NaN (every comparison is false), 255 from 1 up,
// else f x 255 rounded to nearest. The product is formed in single precision, as GIMP does.
uint32_t opacity_from_float(uint32_t bits) {
  float f;
  __builtin_memcpy(&f, &bits, 4);
  if (!(f > 0.0f)) return 0;
  if (f >= 1.0f) return 255;
  const float scaled = f * 255.0f;
  return static_cast<uint32_t>(static_cast<double>(scaled) + 0.5);
}

#if BN_REFUSAL_REASONS
constexpr char kRecordPastEnd[] = "layer record past the end";

// Why a precision code other than the 8-bit ones is refused. Version 4 numbers the sample kinds
// 0 to 4 (8-bit, 16-bit, 32-bit, half, float); versions 5 and 6 give each kind a hundred (half
// 400, float 500), later versions too (half 500, float 600, double 700), the linear and the
// perceptual variants of a kind within its hundred.
const char* precision_refusal(uint32_t version, uint32_t precision) {
  static const char* const kByKind[] = {
      "precision not supported",         "precision 16-bit not supported",
      "precision 32-bit not supported",  "precision half not supported",
      "precision float not supported",   "precision double not supported",
  };
  static const uint8_t kV4[] = {0, 1, 2, 3, 4};                   // by code
  static const uint8_t kV5[] = {0, 0, 1, 2, 3, 4};                // by hundred
  static const uint8_t kLater[] = {0, 0, 1, 2, 0, 3, 4, 5};       // by hundred; 400 unused
  const char* unknown = "precision unknown";
  if (version == 4) return precision < sizeof kV4 ? kByKind[kV4[precision]] : unknown;
  const uint32_t kind = precision / 100;
  if (version <= 6) return kind >= 1 && kind < sizeof kV5 ? kByKind[kV5[kind]] : unknown;
  if (kind == 4 || kind == 0 || kind >= sizeof kLater) return unknown;
  return kByKind[kLater[kind]];
}
#endif

void apply_layer_property(uint32_t id, uint32_t length, const uint8_t* payload, XcfLayerInfo& layer) {
  switch (id) {
    case kPropOpacity:
      if (length >= 4) {
        const uint32_t v = load_be32(payload);
        layer.opacity = v > 255 ? 255 : v;
      }
      break;
    case kPropVisible:
      if (length >= 4) layer.visible = load_be32(payload) != 0;
      break;
    case kPropOffsets:
      if (length >= 8) {
        layer.offset_x = static_cast<int32_t>(load_be32(payload));
        layer.offset_y = static_cast<int32_t>(load_be32(payload + 4));
      }
      break;
    case kPropFloatOpacity:
      if (length >= 4) layer.opacity = opacity_from_float(load_be32(payload));
      break;
    default:
      break;
  }
}

}  // namespace

bool xcf_parse_header(const uint8_t* data, size_t size, XcfImageInfo& info, uint64_t& pos) {
  if (data == nullptr || size < 30) return BN_REFUSED("header past the end", 0);
  if (bn_memcmp(data, kXcfMagic, 9) != 0) return BN_REFUSED("not an XCF file", 0);
  // The version field is four bytes and a 0: "file", or "v" and three digits.
  if (data[13] != 0 || !parse_version(data + 9, info.version)) return BN_REFUSED("version not supported", 9);
  info.pointer_size = info.version >= 11 ? 8 : 4;
  info.width = load_be32(data + 14);
  info.height = load_be32(data + 18);
  info.base_type = load_be32(data + 22);
  BN_VISIT(xcf_header(info, info.version >= 4 ? load_be32(data + 26) : 0));
  if (info.width == 0 || info.height == 0) return BN_REFUSED("canvas size zero", 14);
  if (info.base_type > 2) return BN_REFUSED("base type not supported", 22);
  pos = 26;
  if (info.version >= 4) {
    // 0 (versions 4 to 6), 100 and 150 (from 7: linear and perceptual) are the 8-bit integer
    // precisions; everything wider is refused.
    const uint32_t precision = load_be32(data + 26);
    if (precision != 0 && precision != 100 && precision != 150)
      return BN_REFUSED(precision_refusal(info.version, precision), 26);
    pos = 30;
  }
  info.compression = 0;
  info.colormap.reset();
  if (!xcf_parse_image_properties(data, size, pos, info)) return false;
  BN_VISIT(xcf_image_properties(info));
  return true;
}

bool xcf_parse_image_properties(const uint8_t* data, size_t size, uint64_t& pos, XcfImageInfo& info) {
  if (!available(size, pos, 4)) return BN_REFUSED(kXcfPropertyListPastEnd, pos);
  for (;;) {
    const uint64_t entry = pos;
    const uint32_t id = load_be32(data + pos);
    pos += 4;
    if (!available(size, pos, 4)) return BN_REFUSED(kXcfPropertyListPastEnd, pos);
    const uint32_t length = load_be32(data + pos);
    pos += 4;
    if (id == kPropEnd) return length == 0 || BN_REFUSED(kXcfPropertyEndLength, entry);
    if (!available(size, pos, length)) return BN_REFUSED(kXcfPropertyPastEnd, entry);
    const uint8_t* payload = data + pos;
    if (id == kPropColormap && length >= 4) {
      const uint32_t n = load_be32(payload);
      // An unusable map (too many entries, or fewer bytes than it claims) is skipped whole and
      // leaves any earlier map in place.
      if (n <= 256 && length >= 3 * n + 4) {
        info.colormap.reset();
        info.colormap.append(payload + 4, 3 * static_cast<size_t>(n));
      }
    } else if (id == kPropCompression && length > 0) {
      info.compression = payload[0];
    }
    pos += length;
    if (!available(size, pos, 4)) return BN_REFUSED(kXcfPropertyListPastEnd, pos);
  }
}

bool xcf_take_pointer(const uint8_t* data, size_t size, uint64_t& pos, uint32_t pointer_size, uint64_t& out) {
  if (pointer_size == 4) {
    if (!available(size, pos, 4)) return false;
    out = load_be32(data + pos);
    pos += 4;
    return true;
  }
  if (!available(size, pos, 8)) return false;
  out = load_be64(data + pos);
  pos += 8;
  return true;
}

bool xcf_parse_layer(const uint8_t* data, size_t size, const XcfImageInfo& info, uint64_t offset,
                     XcfLayerInfo& layer) {
  uint64_t record_end = 0;
  return xcf_parse_layer(data, size, info, offset, layer, record_end);
}

bool xcf_parse_layer(const uint8_t* data, size_t size, const XcfImageInfo& info, uint64_t offset,
                     XcfLayerInfo& layer, uint64_t& record_end) {
  uint64_t pos = offset;
  if (!available(size, pos, 4)) return BN_REFUSED(kRecordPastEnd, pos);
  layer.width = load_be32(data + pos);
  pos += 4;
  if (!available(size, pos, 4)) return BN_REFUSED(kRecordPastEnd, pos);
  layer.height = load_be32(data + pos);
  pos += 4;
  if (!available(size, pos, 4)) return BN_REFUSED(kRecordPastEnd, pos);
  layer.type = load_be32(data + pos);
  pos += 4;
  if (!available(size, pos, 4)) return BN_REFUSED(kRecordPastEnd, pos);
  const uint32_t name_length = load_be32(data + pos);
  pos += 4;
  if (!available(size, pos, name_length)) return BN_REFUSED("layer name past the end", pos - 4);
#if BN_VISITS
  layer.name_at = pos;
  layer.name_length = name_length;
#endif
  pos += name_length;
  if (!available(size, pos, 4)) return BN_REFUSED(kXcfPropertyListPastEnd, pos);
  for (;;) {
    if (!available(size, pos, 8)) return BN_REFUSED(kXcfPropertyListPastEnd, pos);
    const uint64_t entry = pos;
    const uint32_t id = load_be32(data + pos);
    const uint32_t length = load_be32(data + pos + 4);
    pos += 8;
    if (id == kPropEnd) {
      if (length != 0) return BN_REFUSED(kXcfPropertyEndLength, entry);
      break;
    }
    if (!available(size, pos, length)) return BN_REFUSED(kXcfPropertyPastEnd, entry);
    apply_layer_property(id, length, data + pos, layer);
    pos += length;
    if (!available(size, pos, 4)) return BN_REFUSED(kXcfPropertyListPastEnd, pos);
  }
  const uint64_t hierarchy_field = pos;
  if (!xcf_take_pointer(data, size, pos, info.pointer_size, layer.hierarchy)) return BN_REFUSED(kRecordPastEnd, pos);
  uint64_t mask = 0;
  if (!xcf_take_pointer(data, size, pos, info.pointer_size, mask)) return BN_REFUSED(kRecordPastEnd, pos);
  record_end = pos;
  if (layer.width == 0 || layer.height == 0) return BN_REFUSED("layer size zero", offset);
  return layer.hierarchy != 0 || BN_REFUSED("hierarchy offset zero", hierarchy_field);
}

bool xcf_parse_level(const uint8_t* data, size_t size, const XcfImageInfo& info, const XcfLayerInfo& layer,
                     XcfLevel& level) {
  const uint32_t ps = info.pointer_size;
  const uint64_t hierarchy = layer.hierarchy;
  uint64_t pos = hierarchy;
  if (!available(size, pos, 12)) return BN_REFUSED("hierarchy past the end", hierarchy);
  const uint32_t h_width = load_be32(data + pos);
  const uint32_t h_height = load_be32(data + pos + 4);
  const uint32_t h_bpp = load_be32(data + pos + 8);
  pos += 12;
  uint64_t first_level = 0;
  if (!xcf_take_pointer(data, size, pos, ps, first_level)) return BN_REFUSED("hierarchy past the end", hierarchy);
  if (h_width != layer.width || h_height != layer.height)
    return BN_REFUSED("hierarchy size differs from the layer", hierarchy);
  if (first_level == 0) return BN_REFUSED("level offset zero", hierarchy + 12);
  // The layer record's position is not known here: the caller that knows it places the refusal.
  if (layer.type > 5) return BN_REFUSED("layer type not supported", kNoOffset);
  if (h_bpp != kXcfBytesPerPixel[layer.type])
    return BN_REFUSED("hierarchy bytes per pixel differ from the layer type", hierarchy + 8);
  pos = first_level;
  if (!available(size, pos, 8)) return BN_REFUSED("level past the end", first_level);
  if (load_be32(data + pos) != layer.width || load_be32(data + pos + 4) != layer.height)
    return BN_REFUSED("level size differs from the layer", first_level);
  pos += 8;
  level.bpp = h_bpp;
  level.tiles_x = (static_cast<uint64_t>(layer.width) + kXcfTileSize - 1) / kXcfTileSize;
  level.tiles_y = (static_cast<uint64_t>(layer.height) + kXcfTileSize - 1) / kXcfTileSize;
  const uint64_t tile_count = level.tiles_x * level.tiles_y;  // below 2^52
  // The offsets and the terminator must all be in the file before anything is sized by them.
  if (!available(size, pos, (tile_count + 1) * ps)) return BN_REFUSED("tile table past the end", pos);
  level.table = pos;
  pos += tile_count * ps;
  uint64_t terminator = 0;
  const uint64_t terminator_field = pos;
  if (!xcf_take_pointer(data, size, pos, ps, terminator) || terminator != 0)
    return BN_REFUSED("tile table not ended by a zero offset", terminator_field);
  level.table_end = pos;
  return true;
}

}  // namespace png
}  // namespace bn
