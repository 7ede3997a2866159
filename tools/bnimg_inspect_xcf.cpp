// XCF structure for `info -v`: version, precision, canvas, the image properties that matter and
// each layer, top first. The property lists and layer records are read by the codec's own
// parsers (codec/xcf/xcf_structure.h); the tool reads only the fixed header fields (so that a
// precision the reader refuses is still shown) and the layer names, which the codec skips.
#include <cstdio>
#include <string>

#include "codec/bytes.h"
#include "codec/xcf/xcf_structure.h"
#include "tools/bnimg_inspect.h"

namespace bnimg {
namespace {

const uint64_t kVersionAt = 9;     // after "gimp xcf "
const uint64_t kCanvasAt = 14;     // width, height, base type
const uint64_t kPrecisionAt = 26;  // from version 4 on
const uint32_t kFirstPrecisionVersion = 4;
const uint32_t kWidePointerVersion = 11;  // offsets are 8 bytes from here on
const uint64_t kLayerNameAt = 12;         // in a layer record: after width, height and type
const uint32_t kNameShown = 64;           // bytes of a layer name printed at most

const char* const kBaseTypes[] = {"RGB", "grey", "indexed"};
const char* const kLayerTypes[] = {"RGB", "RGBA", "grey", "grey + alpha", "indexed", "indexed + alpha"};
const char* const kCompression[] = {"none", "RLE", "zlib", "fractal"};

// Version 4 numbers its precisions 0 to 4; from 5 on they count in hundreds, linear first and
// gamma (perceptual) at +50.
const char* precision_name(uint32_t version, uint32_t p) {
  if (version == kFirstPrecisionVersion || p < 100) {
    const char* const v4[] = {"8-bit gamma integer", "16-bit gamma integer", "32-bit linear integer",
                              "16-bit linear float", "32-bit linear float"};
    return name_of(p, v4, 5);
  }
  switch (p) {
    case 100: return "8-bit linear integer";
    case 150: return "8-bit gamma integer";
    case 200: return "16-bit linear integer";
    case 250: return "16-bit gamma integer";
    case 300: return "32-bit linear integer";
    case 350: return "32-bit gamma integer";
    case 500: return "16-bit linear float";
    case 550: return "16-bit gamma float";
    case 600: return "32-bit linear float";
    case 650: return "32-bit gamma float";
    case 700: return "64-bit linear float";
    case 750: return "64-bit gamma float";
    default: return "unknown";
  }
}

bool parse_version(const uint8_t* f, uint32_t& version) {
  if (f[0] == 'f' && f[1] == 'i' && f[2] == 'l' && f[3] == 'e') {
    version = 0;
    return true;
  }
  for (int i = 1; i < 4; i++) {
    if (f[i] < '0' || f[i] > '9') return false;
  }
  if (f[0] != 'v') return false;
  version = 100u * (f[1] - '0') + 10u * (f[2] - '0') + (f[3] - '0');
  return true;
}

// The layer's name in quotes, its NUL dropped, bytes outside printable ASCII as \xNN.
std::string layer_name(const uint8_t* data, size_t size, uint64_t record) {
  const uint64_t at = record + kLayerNameAt;  // record < size: no overflow
  if (!bn::available(size, at, 4)) return "(no name)";
  const uint32_t length = bn::load_be32(data + at);
  if (!bn::available(size, at + 4, length)) return "(name past the end of the file)";
  std::string s = "\"";
  const uint8_t* p = data + at + 4;
  const uint32_t n = length > 0 && p[length - 1] == 0 ? length - 1 : length;
  for (uint32_t i = 0; i < n && i < kNameShown; i++) {
    if (p[i] >= 0x20 && p[i] < 0x7F && p[i] != '"' && p[i] != '\\') {
      s += static_cast<char>(p[i]);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof(hex), "\\x%02x", p[i]);
      s += hex;
    }
  }
  s += n > kNameShown ? "\"..." : "\"";
  return s;
}

void print_layers(const uint8_t* data, size_t size, const bn::png::XcfImageInfo& info, uint64_t pos,
                  std::string& out) {
  std::string lines;
  size_t count = 0;
  for (;;) {
    uint64_t offset = 0;
    if (!bn::png::xcf_take_pointer(data, size, pos, info.pointer_size, offset)) {
      add_line(lines, 2, "the layer list runs past the end of the file");
      break;
    }
    if (offset == 0) break;
    count++;
    if (offset >= size) {
      add_line(lines, 2, "layer %zu at %llu: past the end of the file", count, static_cast<unsigned long long>(offset));
      continue;
    }
    const std::string name = layer_name(data, size, offset);
    bn::png::XcfLayerInfo layer;
    if (!bn::png::xcf_parse_layer(data, size, info, offset, layer)) {
      add_line(lines, 2, "layer %zu at %llu %s: the record does not parse", count,
               static_cast<unsigned long long>(offset), name.c_str());
      continue;
    }
    add_line(lines, 2, "layer %zu at %llu %s: type %u (%s), %s, opacity %u, offsets %d,%d, size %ux%u, tiles %s",
             count, static_cast<unsigned long long>(offset), name.c_str(), layer.type,
             name_of(layer.type, kLayerTypes, 6), layer.visible ? "visible" : "hidden", layer.opacity,
             layer.offset_x, layer.offset_y, layer.width, layer.height, name_of(info.compression, kCompression, 4));
  }
  add_line(out, 1, "layers: %zu, top first", count);
  out += lines;
}

}  // namespace

std::string describe_xcf(const uint8_t* data, size_t size) {
  std::string out;
  bn::png::XcfImageInfo info;
  if (!bn::available(size, 0, kPrecisionAt) || !parse_version(data + kVersionAt, info.version)) {
    add_line(out, 1, "header: cut short or without a version");
    return out;
  }
  info.pointer_size = info.version >= kWidePointerVersion ? 8 : 4;
  info.width = bn::load_be32(data + kCanvasAt);
  info.height = bn::load_be32(data + kCanvasAt + 4);
  info.base_type = bn::load_be32(data + kCanvasAt + 8);
  uint64_t pos = kPrecisionAt;
  std::string precision = "8-bit gamma integer (before version 4)";
  if (info.version >= kFirstPrecisionVersion) {
    if (!bn::available(size, kPrecisionAt, 4)) {
      add_line(out, 1, "version %u, canvas %ux%u: the file ends before the precision", info.version, info.width,
               info.height);
      return out;
    }
    const uint32_t p = bn::load_be32(data + kPrecisionAt);
    precision = std::to_string(p) + " (" + precision_name(info.version, p) + ")";
    pos += 4;
  }
  add_line(out, 1, "version %u, precision %s, canvas %ux%u, base type %u (%s)", info.version, precision.c_str(),
           info.width, info.height, info.base_type, name_of(info.base_type, kBaseTypes, 3));
  if (!bn::png::xcf_parse_image_properties(data, size, pos, info)) {
    add_line(out, 1, "image properties: the list does not parse");
    return out;
  }
  add_line(out, 1, "tile compression %u (%s), colour map: %zu entries", info.compression,
           name_of(info.compression, kCompression, 4), info.colormap.size() / 3);
  print_layers(data, size, info, pos, out);
  return out;
}

}  // namespace bnimg
