// XCF pixel data: a layer's hierarchy, its first level and the level's tiles (64 x 64, raw, RLE
// or zlib), converted to RGBA8 with the layer's opacity applied.
#include "codec/bytes.h"
#include "codec/deflate/inflater.h"
#include "codec/xcf/xcf_structure.h"
#include "crt/string.h"

namespace bn {
namespace png {

const uint32_t kXcfBytesPerPixel[6] = {3, 4, 1, 2, 1, 2};

namespace {

const uint32_t kTileSize = 64;

// Per-layer lookup tables for the pixel conversion.
//   alpha[a]     = (a x opacity + 127) / 255, 256 entries;
//   palette[3i]  = colour-map entry i, or black when the map has no entry i, 256 x 3 entries.
struct PixelTables {
  uint8_t alpha[256];
  uint8_t palette[256 * 3];
};

void build_tables(const XcfImageInfo& info, uint32_t opacity, PixelTables& t) {
  for (uint32_t a = 0; a < 256; a++) t.alpha[a] = static_cast<uint8_t>((a * opacity + 127) / 255);
  bn_memset(t.palette, 0, sizeof t.palette);
  const size_t map_size = info.colormap.size();
  for (size_t i = 0; i < 256 && 3 * i + 2 < map_size; i++) {
    t.palette[3 * i] = info.colormap[3 * i];
    t.palette[3 * i + 1] = info.colormap[3 * i + 1];
    t.palette[3 * i + 2] = info.colormap[3 * i + 2];
  }
}

#if __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "pixels are assembled as little-endian 32-bit words"
#endif

inline void store_rgba(uint8_t* dst, uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
  const uint32_t v = r | (g << 8) | (b << 16) | (a << 24);
  __builtin_memcpy(dst, &v, 4);
}

// The channels of one row of decoded pixels: channel ch of pixel k is at ch[ch][k x step].
// Interleaved tiles (raw, zlib) have step = bytes per pixel, RLE planes step 1.
struct Channels {
  const uint8_t* ch[4];
};

// Converts count pixels of layer type kType to RGBA8. kScale: apply the opacity table to alpha
// (at opacity 255 it is the identity).
template <uint32_t kType, size_t kStep, bool kScale>
void convert_pixels(const Channels& in, uint32_t count, const PixelTables& t, uint8_t* dst) {
  const uint8_t* c0 = in.ch[0];
  const uint8_t* c1 = in.ch[1];
  const uint8_t* c2 = in.ch[2];
  const uint8_t* c3 = in.ch[3];
  const uint32_t opaque = t.alpha[255];
  for (uint32_t i = 0; i < count; i++, dst += 4) {
    const size_t k = i * kStep;
    if (kType == 0) {
      store_rgba(dst, c0[k], c1[k], c2[k], opaque);
    } else if (kType == 1) {
      store_rgba(dst, c0[k], c1[k], c2[k], kScale ? t.alpha[c3[k]] : c3[k]);
    } else if (kType == 2) {
      store_rgba(dst, c0[k], c0[k], c0[k], opaque);
    } else if (kType == 3) {
      store_rgba(dst, c0[k], c0[k], c0[k], kScale ? t.alpha[c1[k]] : c1[k]);
    } else {
      const uint8_t* e = t.palette + 3 * c0[k];
      store_rgba(dst, e[0], e[1], e[2], kType == 4 ? opaque : (kScale ? t.alpha[c1[k]] : c1[k]));
    }
  }
}

// kPlanar: the channels are planes (step 1); otherwise interleaved, at the pixel size.
template <bool kPlanar, bool kScale>
void convert_row_scaled(uint32_t type, const Channels& in, uint32_t count, const PixelTables& t, uint8_t* dst) {
  switch (type) {
    case 0: convert_pixels<0, kPlanar ? 1 : 3, kScale>(in, count, t, dst); break;
    case 1: convert_pixels<1, kPlanar ? 1 : 4, kScale>(in, count, t, dst); break;
    case 2: convert_pixels<2, 1, kScale>(in, count, t, dst); break;
    case 3: convert_pixels<3, kPlanar ? 1 : 2, kScale>(in, count, t, dst); break;
    case 4: convert_pixels<4, 1, kScale>(in, count, t, dst); break;
    default: convert_pixels<5, kPlanar ? 1 : 2, kScale>(in, count, t, dst); break;
  }
}

template <bool kPlanar>
void convert_row(uint32_t type, const Channels& in, uint32_t count, const PixelTables& t, uint8_t* dst) {
  if (t.alpha[255] == 255)
    convert_row_scaled<kPlanar, false>(type, in, count, t, dst);
  else
    convert_row_scaled<kPlanar, true>(type, in, count, t, dst);
}

// Where a tile's stored bytes may lie: up to the next tile's offset when that is greater, else
// to the end of the file. A next offset past the end of the file is cut back to it, so the span
// never leaves the buffer.
uint64_t tile_span_end(const bn::vector<uint64_t>& offsets, size_t i, size_t size) {
  if (i + 1 < offsets.size() && offsets[i + 1] > offsets[i] && offsets[i + 1] < size) return offsets[i + 1];
  return size;
}

// Where a decoded tile is: interleaved at data (a pointer into the file for raw tiles, else the
// tile buffer), or in planes (RLE) of plane_stride bytes each.
struct DecodedTile {
  const uint8_t* data = nullptr;
  bool planar = false;
  size_t plane_stride = 0;
};

bool decode_tile(const uint8_t* data, size_t size, uint32_t compression, uint64_t o, uint64_t span_end,
                 bool last, uint32_t pixel_count, uint32_t bpp, bn::vector<uint8_t>& tile, DecodedTile& decoded) {
  const uint64_t expected = static_cast<uint64_t>(pixel_count) * bpp;
  switch (compression) {
    case 0:
      // Raw tiles are read at their full size; only the end of the file limits them.
      if (!available(size, o, expected)) return false;
      decoded.data = data + o;
      decoded.planar = false;
      return true;
    case 1: {
      const size_t stride = kTileSize * kTileSize + kXcfPlaneSlack;
      if (!tile.try_resize_for_overwrite(stride * bpp)) return false;
      if (!xcf_decode_rle_planes(data + o, static_cast<size_t>(span_end - o), pixel_count, bpp, tile.data(), stride))
        return false;
      decoded.data = tile.data();
      decoded.planar = true;
      decoded.plane_stride = stride;
      return true;
    }
    case 2: {
      bool ok;
      if (last) {
        // Nothing in the file bounds the last stream, and other data usually follows it: decode
        // to the end of its final block and require the Adler-32 right behind it.
        size_t stream_length = 0;
        ok = Inflater::inflate_zlib_prefix(data + o, size - static_cast<size_t>(o), tile, expected, stream_length);
      } else {
        ok = Inflater::inflate_bytes(data + o, static_cast<size_t>(span_end - o), tile, expected);
      }
      if (!ok || tile.size() != expected) return false;
      decoded.data = tile.data();
      decoded.planar = false;
      return true;
    }
    default:
      return false;
  }
}

// Channel pointers of pixel `first` of tile row r.
Channels tile_row(const DecodedTile& tile, uint32_t bpp, uint32_t tw, uint32_t r, uint32_t first) {
  Channels in;
  const size_t pixel = static_cast<size_t>(r) * tw + first;
  for (uint32_t ch = 0; ch < 4; ch++) {
    const uint32_t c = ch < bpp ? ch : 0;  // channels the type does not have point at a valid one
    in.ch[ch] = tile.planar ? tile.data + c * tile.plane_stride + pixel : tile.data + pixel * bpp + c;
  }
  return in;
}

void convert_tile_row(const DecodedTile& tile, uint32_t type, uint32_t bpp, uint32_t tw, uint32_t r, uint32_t first,
                      uint32_t count, const PixelTables& t, uint8_t* dst) {
  const Channels in = tile_row(tile, bpp, tw, r, first);
  if (tile.planar)
    convert_row<true>(type, in, count, t, dst);
  else
    convert_row<false>(type, in, count, t, dst);
}

// Receives the decoded tiles of a layer: stores them as the layer's own RGBA8 pixels.
struct LayerSink {
  bn::vector<uint8_t>& out;
  uint64_t width = 0;

  bool begin(uint64_t w, uint64_t h) {
    width = w;
    // Every byte is written by some tile, since the tiles cover the layer.
    return out.try_resize_for_overwrite(static_cast<size_t>(w * h * 4));
  }
  void tile(const DecodedTile& tile, uint32_t type, uint32_t bpp, uint64_t x0, uint64_t y0, uint32_t tw, uint32_t th,
            const PixelTables& t) {
    for (uint32_t r = 0; r < th; r++)
      convert_tile_row(tile, type, bpp, tw, r, 0, tw, t, out.data() + ((y0 + r) * width + x0) * 4);
  }
};

// Receives the decoded tiles of a layer and composes them onto the canvas at the layer's
// offsets, dropping what falls outside. The result is that of composing the whole decoded layer
// afterwards: every canvas pixel gets the same one over operation.
struct CanvasSink {
  uint8_t* canvas;
  uint32_t canvas_width;
  uint32_t canvas_height;
  int64_t offset_x;
  int64_t offset_y;
  bool blank;  // nothing composed yet: every byte 0, where the over operator copies the source

  bool begin(uint64_t, uint64_t) { return true; }
  void tile(const DecodedTile& tile, uint32_t type, uint32_t bpp, uint64_t x0, uint64_t y0, uint32_t tw, uint32_t th,
            const PixelTables& t) {
    // Layer columns c of this tile with 0 <= offset_x + c < canvas_width.
    int64_t first = static_cast<int64_t>(x0);
    int64_t last = first + tw;  // exclusive
    if (first < -offset_x) first = -offset_x;
    if (last > static_cast<int64_t>(canvas_width) - offset_x) last = static_cast<int64_t>(canvas_width) - offset_x;
    if (first >= last) return;
    const uint32_t count = static_cast<uint32_t>(last - first);
    uint8_t row[64 * 4];
    for (uint32_t r = 0; r < th; r++) {
      const int64_t y = offset_y + static_cast<int64_t>(y0) + r;
      if (y < 0 || y >= canvas_height) continue;
      uint8_t* dst = canvas + (static_cast<uint64_t>(y) * canvas_width + static_cast<uint64_t>(offset_x + first)) * 4;
      const uint32_t in_tile = static_cast<uint32_t>(first - static_cast<int64_t>(x0));
      if (blank) {
        convert_tile_row(tile, type, bpp, tw, r, in_tile, count, t, dst);
      } else {
        convert_tile_row(tile, type, bpp, tw, r, in_tile, count, t, row);
        xcf_compose_row(dst, row, count);
      }
    }
  }
};

// The hierarchy, the first level and every tile of a layer, each tile decoded and handed to the
// sink in order. Every tile is decoded, also those the sink drops, so that a damaged file fails
// whatever the layer's position.
template <typename Sink>
bool decode_layer(const uint8_t* data, size_t size, const XcfImageInfo& info, const XcfLayerInfo& layer, Sink& sink) {
  const uint32_t ps = info.pointer_size;
  uint64_t pos = layer.hierarchy;
  if (!available(size, pos, 12)) return false;
  const uint32_t h_width = load_be32(data + pos);
  const uint32_t h_height = load_be32(data + pos + 4);
  const uint32_t h_bpp = load_be32(data + pos + 8);
  pos += 12;
  uint64_t level = 0;
  if (!xcf_take_pointer(data, size, pos, ps, level)) return false;
  if (h_width != layer.width || h_height != layer.height || level == 0 || layer.type > 5 ||
      h_bpp != kXcfBytesPerPixel[layer.type]) {
    return false;
  }
  const uint32_t bpp = h_bpp;

  pos = level;
  if (!available(size, pos, 8)) return false;
  if (load_be32(data + pos) != layer.width || load_be32(data + pos + 4) != layer.height) return false;
  pos += 8;

  const uint64_t width = layer.width;
  const uint64_t height = layer.height;
  const uint64_t tiles_x = (width + kTileSize - 1) / kTileSize;
  const uint64_t tiles_y = (height + kTileSize - 1) / kTileSize;
  const uint64_t tile_count = tiles_x * tiles_y;  // below 2^52
  // The offsets and the terminator must all be in the file before anything is sized by them.
  if (!available(size, pos, (tile_count + 1) * ps)) return false;
  bn::vector<uint64_t> offsets;
  if (!offsets.try_reserve(static_cast<size_t>(tile_count))) return false;
  for (uint64_t i = 0; i < tile_count; i++) {
    uint64_t o = 0;
    if (!xcf_take_pointer(data, size, pos, ps, o) || o == 0) return false;
    offsets.push_back(o);
  }
  uint64_t terminator = 0;
  if (!xcf_take_pointer(data, size, pos, ps, terminator) || terminator != 0) return false;

  if (!pixel_count_ok(width, height)) return false;
  if (!sink.begin(width, height)) return false;

  PixelTables tables;
  build_tables(info, layer.opacity, tables);
  bn::vector<uint8_t> tile;
  for (uint64_t ty = 0; ty < tiles_y; ty++) {
    for (uint64_t tx = 0; tx < tiles_x; tx++) {
      const size_t i = static_cast<size_t>(ty * tiles_x + tx);
      const uint64_t o = offsets[i];
      if (o >= size) return false;
      const uint64_t x0 = tx * kTileSize;
      const uint64_t y0 = ty * kTileSize;
      const uint32_t tw = static_cast<uint32_t>(width - x0 < kTileSize ? width - x0 : kTileSize);
      const uint32_t th = static_cast<uint32_t>(height - y0 < kTileSize ? height - y0 : kTileSize);
      DecodedTile decoded;
      if (!decode_tile(data, size, info.compression, o, tile_span_end(offsets, i, size), i + 1 == offsets.size(),
                       tw * th, bpp, tile, decoded)) {
        return false;
      }
      sink.tile(decoded, layer.type, bpp, x0, y0, tw, th, tables);
    }
  }
  return true;
}

}  // namespace

bool xcf_decode_layer_pixels(const uint8_t* data, size_t size, const XcfImageInfo& info,
                             const XcfLayerInfo& layer, bn::vector<uint8_t>& out) {
  LayerSink sink{out};
  return decode_layer(data, size, info, layer, sink);
}

bool xcf_compose_layer(const uint8_t* data, size_t size, const XcfImageInfo& info, const XcfLayerInfo& layer,
                       bool canvas_blank, uint8_t* canvas) {
  CanvasSink sink{canvas, info.width, info.height, layer.offset_x, layer.offset_y, canvas_blank};
  return decode_layer(data, size, info, layer, sink);
}

}  // namespace png
}  // namespace bn
