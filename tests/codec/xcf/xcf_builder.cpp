#include "tests/codec/xcf/xcf_builder.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <stdexcept>

#ifdef BN_HAVE_ZLIB
#include <zlib.h>
#endif

namespace xcftest {

namespace {

void add32(std::vector<uint8_t>& b, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<uint8_t>(v >> s));
}

void add_pointer(std::vector<uint8_t>& b, uint32_t ps, uint64_t v) {
  if (ps == 4) {
    add32(b, static_cast<uint32_t>(v));
  } else {
    add32(b, static_cast<uint32_t>(v >> 32));
    add32(b, static_cast<uint32_t>(v));
  }
}

void put_pointer(std::vector<uint8_t>& b, uint32_t ps, size_t pos, uint64_t v) {
  if (ps == 4)
    put_be32(b, pos, static_cast<uint32_t>(v));
  else
    put_be64(b, pos, v);
}

void add_props(std::vector<uint8_t>& b, const std::vector<Prop>& props, uint32_t end_length) {
  for (const Prop& p : props) {
    add32(b, p.id);
    add32(b, static_cast<uint32_t>(p.payload.size()));
    b.insert(b.end(), p.payload.begin(), p.payload.end());
  }
  add32(b, 0);
  add32(b, end_length);
}

int version_number(const std::string& v) {
  if (v == "file") return 0;
  if (v.size() == 4 && v[0] == 'v' && isdigit(v[1]) && isdigit(v[2]) && isdigit(v[3])) return std::stoi(v.substr(1));
  return 0;
}

}  // namespace

File canvas(uint32_t w, uint32_t h, int compression) {
  File f;
  f.width = w;
  f.height = h;
  f.compression = compression;
  return f;
}

uint32_t bytes_per_pixel(uint32_t type) {
  static const uint32_t k[6] = {3, 4, 1, 2, 1, 2};
  return type < 6 ? k[type] : 4;
}

Prop prop_u32(uint32_t id, uint32_t value) {
  Prop p{id, {}};
  add32(p.payload, value);
  return p;
}

Prop prop_offsets(int32_t x, int32_t y) {
  Prop p{15, {}};
  add32(p.payload, static_cast<uint32_t>(x));
  add32(p.payload, static_cast<uint32_t>(y));
  return p;
}

Prop prop_float_bits(uint32_t id, uint32_t bits) { return prop_u32(id, bits); }

Prop prop_float(uint32_t id, float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, 4);
  return prop_u32(id, bits);
}

Prop prop_colormap(const std::vector<uint8_t>& rgb) {
  Prop p{1, {}};
  add32(p.payload, static_cast<uint32_t>(rgb.size() / 3));
  for (uint8_t v : rgb) p.payload.push_back(v);
  return p;
}

// Plain encoder: runs of 3 or more equal bytes become run opcodes, the rest literal opcodes;
// long runs and long literals use the 16-bit count forms.
static void rle_encode_plane(const std::vector<uint8_t>& plane, std::vector<uint8_t>& out) {
  size_t i = 0;
  const size_t n = plane.size();
  while (i < n) {
    size_t run = 1;
    while (i + run < n && plane[i + run] == plane[i] && run < 65535) run++;
    if (run >= 3) {
      if (run <= 127) {
        out.push_back(static_cast<uint8_t>(run - 1));
      } else {
        out.push_back(127);
        out.push_back(static_cast<uint8_t>(run >> 8));
        out.push_back(static_cast<uint8_t>(run));
      }
      out.push_back(plane[i]);
      i += run;
      continue;
    }
    size_t lit = 0;
    while (i + lit < n && lit < 65535) {
      if (i + lit + 2 < n && plane[i + lit] == plane[i + lit + 1] && plane[i + lit] == plane[i + lit + 2]) break;
      lit++;
    }
    if (lit <= 127) {
      out.push_back(static_cast<uint8_t>(256 - lit));
    } else {
      out.push_back(128);
      out.push_back(static_cast<uint8_t>(lit >> 8));
      out.push_back(static_cast<uint8_t>(lit));
    }
    out.insert(out.end(), plane.begin() + i, plane.begin() + i + lit);
    i += lit;
  }
}

std::vector<uint8_t> rle_encode_tile(const std::vector<uint8_t>& tile, uint32_t pixel_count, uint32_t bpp) {
  std::vector<uint8_t> out;
  for (uint32_t ch = 0; ch < bpp; ch++) {
    std::vector<uint8_t> plane(pixel_count);
    for (uint32_t k = 0; k < pixel_count; k++) plane[k] = tile[k * bpp + ch];
    rle_encode_plane(plane, out);
  }
  return out;
}

std::vector<uint8_t> zlib_compress(const std::vector<uint8_t>& bytes) {
#ifdef BN_HAVE_ZLIB
  uLongf len = compressBound(bytes.size());
  std::vector<uint8_t> out(len);
  if (compress2(out.data(), &len, bytes.data(), bytes.size(), 6) != Z_OK) throw std::runtime_error("compress2");
  out.resize(len);
  return out;
#else
  (void)bytes;
  return {};
#endif
}

void put_be32(std::vector<uint8_t>& b, size_t pos, uint32_t v) {
  for (int i = 0; i < 4; i++) b.at(pos + i) = static_cast<uint8_t>(v >> (24 - 8 * i));
}

void put_be64(std::vector<uint8_t>& b, size_t pos, uint64_t v) {
  put_be32(b, pos, static_cast<uint32_t>(v >> 32));
  put_be32(b, pos + 4, static_cast<uint32_t>(v));
}

uint32_t get_be32(const std::vector<uint8_t>& b, size_t pos) {
  return (uint32_t(b.at(pos)) << 24) | (uint32_t(b.at(pos + 1)) << 16) | (uint32_t(b.at(pos + 2)) << 8) |
         b.at(pos + 3);
}

std::vector<uint8_t> File::build() {
  const int vnum = version_number(version);
  const uint32_t ps = pointer_size != 0 ? pointer_size : (vnum >= 11 ? 8 : 4);
  std::vector<uint8_t> b;
  for (char ch : std::string("gimp xcf ") + version) b.push_back(static_cast<uint8_t>(ch));
  b.push_back(0);
  add32(b, width);
  add32(b, height);
  add32(b, base_type);
  if (vnum >= 4) add32(b, precision);
  std::vector<Prop> props = image_props;
  if (compression >= 0) props.push_back(Prop{17, {static_cast<uint8_t>(compression)}});
  add_props(b, props, image_end_length);

  std::vector<size_t> order = list;
  if (order.empty())
    for (size_t i = 0; i < layers.size(); i++) order.push_back(i);
  layer_list = b.size();
  for (size_t i = 0; i < order.size(); i++) add_pointer(b, ps, 0);
  add_pointer(b, ps, 0);  // end of the layer list
  add_pointer(b, ps, 0);  // no channels

  places.assign(layers.size(), LayerPlace{});
  for (size_t li = 0; li < layers.size(); li++) {
    const Layer& L = layers[li];
    LayerPlace& P = places[li];
    const uint32_t bpp = bytes_per_pixel(L.type);
    P.record = b.size();
    for (size_t k = 0; k < order.size(); k++)
      if (order[k] == li) put_pointer(b, ps, layer_list + k * ps, P.record);
    add32(b, L.width);
    add32(b, L.height);
    add32(b, L.type);
    add32(b, static_cast<uint32_t>(L.name.size()));
    b.insert(b.end(), L.name.begin(), L.name.end());
    add_props(b, L.props, L.end_length);
    const size_t hptr = b.size();
    add_pointer(b, ps, 0);  // hierarchy
    add_pointer(b, ps, 0);  // no mask

    P.hierarchy = b.size();
    put_pointer(b, ps, hptr, P.hierarchy);
    add32(b, L.width);
    add32(b, L.height);
    add32(b, L.hierarchy_bpp != 0 ? L.hierarchy_bpp : bpp);
    const size_t lptr = b.size();
    add_pointer(b, ps, 0);
    add_pointer(b, ps, 0);  // no further levels

    P.level = b.size();
    put_pointer(b, ps, lptr, P.level);
    add32(b, L.width);
    add32(b, L.height);
    const uint32_t tiles_x = (L.width + 63) / 64;
    const uint32_t tiles_y = (L.height + 63) / 64;
    P.tile_offsets = b.size();
    for (uint32_t t = 0; t < tiles_x * tiles_y; t++) add_pointer(b, ps, 0);
    add_pointer(b, ps, 0);
    for (uint32_t ty = 0; ty < tiles_y; ty++) {
      for (uint32_t tx = 0; tx < tiles_x; tx++) {
        const uint32_t x0 = tx * 64, y0 = ty * 64;
        const uint32_t tw = std::min(64u, L.width - x0), th = std::min(64u, L.height - y0);
        std::vector<uint8_t> tile;
        for (uint32_t r = 0; r < th; r++) {
          const size_t row = (static_cast<size_t>(y0 + r) * L.width + x0) * bpp;
          for (uint32_t c = 0; c < tw * bpp; c++) tile.push_back(row + c < L.pixels.size() ? L.pixels[row + c] : 0);
        }
        std::vector<uint8_t> stored;
        if (compression == 1)
          stored = rle_encode_tile(tile, tw * th, bpp);
        else if (compression == 2)
          stored = zlib_compress(tile);
        else
          stored = tile;
        const size_t t = ty * tiles_x + tx;
        P.tiles.push_back(b.size());
        put_pointer(b, ps, P.tile_offsets + t * ps, b.size());
        b.insert(b.end(), stored.begin(), stored.end());
        P.tile_ends.push_back(b.size());
      }
    }
  }
  b.insert(b.end(), trailer.begin(), trailer.end());
  return b;
}

}  // namespace xcftest
