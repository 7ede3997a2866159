// XCF structure for `info -v`: version, precision, canvas, the image properties that matter and
// each layer, top first, as the reader's header and layer walks took them.
#include <cstdio>
#include <string>

#include "codec/xcf/xcf_structure.h"
#include "tools/bnimg_inspect.h"

namespace bnimg {
namespace {

const uint32_t kFirstPrecisionVersion = 4;
const uint32_t kNameShown = 64;  // bytes of a layer name printed at most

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

// The layer's name in quotes, its NUL dropped, bytes outside printable ASCII as \xNN.
std::string quoted_name(const uint8_t* p, uint32_t length) {
  const uint32_t n = length > 0 && p[length - 1] == 0 ? length - 1 : length;
  std::string s = "\"";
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

}  // namespace

void Structure::xcf_header(const bn::png::XcfImageInfo& info, uint32_t precision) {
  xcf_.header_read = true;
  xcf_.version = info.version;
  xcf_.precision = precision;
  xcf_.width = info.width;
  xcf_.height = info.height;
  xcf_.base_type = info.base_type;
}

void Structure::xcf_image_properties(const bn::png::XcfImageInfo& info) {
  xcf_.properties_read = true;
  xcf_.compression = info.compression;
  xcf_.colour_map_entries = info.colormap.size() / 3;
}

void Structure::xcf_layer_list(size_t count) { xcf_.listed = count; }

void Structure::xcf_layer(size_t, uint64_t at, const bn::png::XcfLayerInfo& layer, const uint8_t* name,
                          uint32_t name_length) {
  xcf_.layers.push_back({at, quoted_name(name, name_length), layer.type, layer.opacity, layer.width, layer.height,
                         layer.visible, layer.offset_x, layer.offset_y});
}

std::string Structure::xcf_text() const {
  std::string out;
  if (!xcf_.header_read) {
    add_line(out, 1, "header: not read");
    return out;
  }
  const std::string precision = xcf_.version < kFirstPrecisionVersion
                                    ? "8-bit gamma integer (before version 4)"
                                    : std::to_string(xcf_.precision) + " (" + precision_name(xcf_.version, xcf_.precision) + ")";
  add_line(out, 1, "version %u, precision %s, canvas %ux%u, base type %u (%s)", xcf_.version, precision.c_str(),
           xcf_.width, xcf_.height, xcf_.base_type, name_of(xcf_.base_type, kBaseTypes, 3));
  if (!xcf_.properties_read) return out;
  const char* compression = name_of(xcf_.compression, kCompression, 4);
  add_line(out, 1, "tile compression %u (%s), colour map: %zu entries", xcf_.compression, compression,
           xcf_.colour_map_entries);
  if (!xcf_.listed) return out;
  add_line(out, 1, "layers: %zu, top first", *xcf_.listed);
  for (size_t i = 0; i < xcf_.layers.size(); i++) {
    const XcfLayer& l = xcf_.layers[i];
    add_line(out, 2, "layer %zu at %llu %s: type %u (%s), %s, opacity %u, offsets %d,%d, size %ux%u, tiles %s", i + 1,
             static_cast<unsigned long long>(l.at), l.name.c_str(), l.type, name_of(l.type, kLayerTypes, 6),
             l.visible ? "visible" : "hidden", l.opacity, l.offset_x, l.offset_y, l.width, l.height, compression);
  }
  return out;
}

}  // namespace bnimg
