// XCF pixel data: a layer's hierarchy, its first level and the level's tiles (64 x 64, raw, RLE
// or zlib), converted to RGBA8 with the layer's opacity applied.
#include "codec/bytes.h"
#include "codec/cpu/simd.h"
#include "codec/deflate/inflater.h"
#include "codec/xcf/xcf_structure.h"
#include "crt/string.h"

namespace bn {
namespace png {

const uint32_t kXcfBytesPerPixel[6] = {3, 4, 1, 2, 1, 2};

namespace {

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

// Where the bytes of one tile row come from: source k (red, green, blue, alpha; or index and
// alpha for an indexed layer) of pixel i is at at[k][i x step[k]]. A source the layer type lacks
// repeats another (grey gives red, green and blue from its one channel) or reads the constant
// 255 with step 0 (the alpha of a layer without alpha, to which the opacity table still applies).
// One loop per pixel layout, the channel count a run-time value, costs nothing measurable
// beside a form per type and layout.
struct Sources {
  const uint8_t* at[4];
  size_t step[4];
};

const uint8_t kOpaque = 255;

// RGB, RGB with alpha, grey, grey with alpha.
void convert_direct(const Sources& in, uint32_t count, const PixelTables& t, uint8_t* dst) {
  const uint8_t *r = in.at[0], *g = in.at[1], *b = in.at[2], *a = in.at[3];
  for (uint32_t i = 0; i < count; i++, dst += 4) {
    store_rgba(dst, *r, *g, *b, t.alpha[*a]);
    r += in.step[0];
    g += in.step[1];
    b += in.step[2];
    a += in.step[3];
  }
}

// Indexed, with or without alpha: red, green and blue from the colour-map table.
void convert_indexed(const Sources& in, uint32_t count, const PixelTables& t, uint8_t* dst) {
  const uint8_t *index = in.at[0], *a = in.at[3];
  for (uint32_t i = 0; i < count; i++, dst += 4) {
    const uint8_t* e = t.palette + 3 * *index;
    store_rgba(dst, e[0], e[1], e[2], t.alpha[*a]);
    index += in.step[0];
    a += in.step[3];
  }
}

uint64_t tile_span_end(const bn::vector<uint64_t>& offsets, size_t i, size_t size) {
  return xcf_tile_span_end(offsets[i], i + 1 < offsets.size() ? offsets[i + 1] : 0, size);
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
      if (!available(size, o, expected)) return BN_REFUSED(kXcfTileDataPastEnd, o);
      decoded.data = data + o;
      decoded.planar = false;
      return true;
    case 1: {
      const size_t stride = kXcfTileSize * kXcfTileSize + kXcfPlaneSlack;
      if (!tile.try_resize_for_overwrite(stride * bpp)) return BN_REFUSED_ALLOCATION(stride * bpp);
      if (!xcf_decode_rle_planes(data + o, static_cast<size_t>(span_end - o), pixel_count, bpp, tile.data(), stride)) {
        BN_PLACE_REFUSAL(o);
        return false;
      }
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
      if (!ok) {
        BN_PLACE_REFUSAL(o);  // the Inflater's own reason, at the stream
        // Its limit is the tile's size: a stream that would pass it is of the wrong size.
        BN_RESTATE_REFUSAL(kInflateOutputLimit, kXcfZlibWrongSize, o);
        return BN_REFUSED(kXcfZlibDamaged, o);
      }
      if (tile.size() != expected) return BN_REFUSED(kXcfZlibWrongSize, o);
      decoded.data = tile.data();
      decoded.planar = false;
      return true;
    }
    default:
      return BN_REFUSED(kXcfCompressionUnsupported, o);
  }
}

// (a x opacity + 127) / 255 in vector lanes, exactly as the alpha table: the sum is below 65153
// and for such x, (x + 1 + x / 256) / 256 is x / 255 rounded down.
template <typename U>
inline U scale_alpha(U a, uint32_t opacity) {
  const U x = a * simd::splat<U>(opacity) + 127;
  return (x + 1 + (x >> 8)) >> 8;
}

// RGB and RGB-with-alpha planes (RLE tiles), 16 pixels a step: the planes interleaved by
// unpacks, alpha scaled in 16-bit lanes. Red, green and blue have step 1, alpha 1 or 0 (the
// constant).
void convert_planes(const Sources& in, uint32_t count, const PixelTables& t, uint32_t opacity, uint8_t* dst) {
  typedef simd::u8x16 B;
  typedef simd::u16x8 W;
  uint32_t i = 0;
  for (; i + 16 <= count; i += 16) {
    const B r = simd::load<B>(in.at[0] + i), g = simd::load<B>(in.at[1] + i), b = simd::load<B>(in.at[2] + i);
    B a = in.step[3] != 0 ? simd::load<B>(in.at[3] + i) : simd::splat<B>(uint8_t{255});
    if (opacity != 255) {
      const W lo = scale_alpha((W)__builtin_shufflevector(a, B{}, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23), opacity);
      const W hi =
          scale_alpha((W)__builtin_shufflevector(a, B{}, 8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15, 31), opacity);
      a = __builtin_shufflevector((B)lo, (B)hi, 0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30);
    }
    const W rg_lo = (W)__builtin_shufflevector(r, g, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23);
    const W rg_hi = (W)__builtin_shufflevector(r, g, 8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15, 31);
    const W ba_lo = (W)__builtin_shufflevector(b, a, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23);
    const W ba_hi = (W)__builtin_shufflevector(b, a, 8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15, 31);
    uint8_t* o = dst + 4 * i;
    simd::store(o, __builtin_shufflevector(rg_lo, ba_lo, 0, 8, 1, 9, 2, 10, 3, 11));
    simd::store(o + 16, __builtin_shufflevector(rg_lo, ba_lo, 4, 12, 5, 13, 6, 14, 7, 15));
    simd::store(o + 32, __builtin_shufflevector(rg_hi, ba_hi, 0, 8, 1, 9, 2, 10, 3, 11));
    simd::store(o + 48, __builtin_shufflevector(rg_hi, ba_hi, 4, 12, 5, 13, 6, 14, 7, 15));
  }
  Sources rest = in;
  for (uint32_t k = 0; k < 4; k++) rest.at[k] += i * in.step[k];
  convert_direct(rest, count - i, t, dst + 4 * i);
}

// RGB-with-alpha pixels stored interleaved (raw and zlib tiles): copied, alpha scaled in the
// 32-bit lanes of four pixels at a time.
void convert_rgba(const uint8_t* src, uint32_t count, uint32_t opacity, uint8_t* dst) {
  bn_memcpy(dst, src, static_cast<size_t>(count) * 4);
  if (opacity == 255) return;
  typedef simd::u32x4 P;
  uint32_t i = 0;
  for (; i + 4 <= count; i += 4) {
    const P v = simd::load<P>(dst + 4 * i);
    simd::store(dst + 4 * i, (v & 0xFFFFFF) | (scale_alpha(v >> 24, opacity) << 24));
  }
  for (; i < count; i++) dst[4 * i + 3] = static_cast<uint8_t>((dst[4 * i + 3] * opacity + 127) / 255);
}

// Which stored channel feeds each source, per layer type (kFromConstant: the constant 255).
const uint8_t kFromConstant = 4;
const uint8_t kSourceChannels[6][4] = {
    {0, 1, 2, kFromConstant}, {0, 1, 2, 3}, {0, 0, 0, kFromConstant},
    {0, 0, 0, 1},             {0, 0, 0, kFromConstant}, {0, 0, 0, 1},
};

// Converts count pixels of tile row r from pixel first on.
void convert_tile_row(const DecodedTile& tile, uint32_t type, uint32_t bpp, uint32_t tw, uint32_t r, uint32_t first,
                      uint32_t count, const PixelTables& t, uint8_t* dst) {
  const size_t pixel = static_cast<size_t>(r) * tw + first;
  Sources in;
  for (uint32_t k = 0; k < 4; k++) {
    const uint32_t c = kSourceChannels[type][k];
    if (c == kFromConstant) {
      in.at[k] = &kOpaque;
      in.step[k] = 0;
    } else if (tile.planar) {
      in.at[k] = tile.data + c * tile.plane_stride + pixel;
      in.step[k] = 1;
    } else {
      in.at[k] = tile.data + pixel * bpp + c;
      in.step[k] = bpp;
    }
  }
  const uint32_t opacity = t.alpha[255];
  if (type >= 4)
    convert_indexed(in, count, t, dst);
  else if (type <= 1 && tile.planar)
    convert_planes(in, count, t, opacity, dst);
  else if (type == 1)
    convert_rgba(in.at[0], count, opacity, dst);
  else
    convert_direct(in, count, t, dst);
}

// Receives the decoded tiles of a layer, one call a tile: one layer decoder serves both
// sinks, which are called too seldom for their calls to cost anything.
struct TileSink {
  // The layer's size, once its tile table has been read.
  virtual bool begin(uint64_t w, uint64_t h) = 0;
  virtual void tile(const DecodedTile& tile, uint32_t type, uint32_t bpp, uint64_t x0, uint64_t y0, uint32_t tw,
                    uint32_t th, const PixelTables& t) = 0;
};

// Receives the decoded tiles of a layer: stores them as the layer's own RGBA8 pixels.
struct LayerSink final : TileSink {
  bn::vector<uint8_t>& out;
  uint64_t width = 0;

  explicit LayerSink(bn::vector<uint8_t>& o) : out(o) {}
  bool begin(uint64_t w, uint64_t h) override {
    width = w;
    // Every byte is written by some tile, since the tiles cover the layer.
    return out.try_resize_for_overwrite(static_cast<size_t>(w * h * 4)) || BN_REFUSED_ALLOCATION(w * h * 4);
  }
  void tile(const DecodedTile& tile, uint32_t type, uint32_t bpp, uint64_t x0, uint64_t y0, uint32_t tw, uint32_t th,
            const PixelTables& t) override {
    for (uint32_t r = 0; r < th; r++)
      convert_tile_row(tile, type, bpp, tw, r, 0, tw, t, out.data() + ((y0 + r) * width + x0) * 4);
  }
};

// Receives the decoded tiles of a layer and composes them onto the canvas at the layer's
// offsets, dropping what falls outside. The result is that of composing the whole decoded layer
// afterwards: every canvas pixel gets the same one over operation.
struct CanvasSink final : TileSink {
  uint8_t* canvas;
  uint32_t canvas_width;
  uint32_t canvas_height;
  int64_t offset_x;
  int64_t offset_y;
  bool blank;  // nothing composed yet: every byte 0, where the over operator copies the source

  CanvasSink(uint8_t* c, uint32_t w, uint32_t h, int64_t x, int64_t y, bool b)
      : canvas(c), canvas_width(w), canvas_height(h), offset_x(x), offset_y(y), blank(b) {}
  bool begin(uint64_t, uint64_t) override { return true; }
  void tile(const DecodedTile& tile, uint32_t type, uint32_t bpp, uint64_t x0, uint64_t y0, uint32_t tw, uint32_t th,
            const PixelTables& t) override {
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
bool decode_layer(const uint8_t* data, size_t size, const XcfImageInfo& info, const XcfLayerInfo& layer,
                  TileSink& sink) {
  XcfLevel level;
  if (!xcf_parse_level(data, size, info, layer, level)) return false;
  const uint32_t bpp = level.bpp;
  const uint64_t width = layer.width;
  const uint64_t height = layer.height;
  const uint64_t tiles_x = level.tiles_x;
  const uint64_t tiles_y = level.tiles_y;
  const uint64_t tile_count = tiles_x * tiles_y;
  bn::vector<uint64_t> offsets;
  if (!offsets.try_reserve(static_cast<size_t>(tile_count))) return BN_REFUSED_ALLOCATION(tile_count * 8);
  uint64_t pos = level.table;
  for (uint64_t i = 0; i < tile_count; i++) {
    uint64_t o = 0;
    if (!xcf_take_pointer(data, size, pos, info.pointer_size, o)) return false;  // xcf_parse_level saw the table
    if (o == 0) return BN_REFUSED(kXcfTileOffsetZero, pos - info.pointer_size);
    offsets.push_back(o);
  }

  if (!pixel_count_ok(width, height)) return BN_REFUSED(kXcfLayerTooLarge, kNoOffset);
  if (!sink.begin(width, height)) return false;

  PixelTables tables;
  build_tables(info, layer.opacity, tables);
  bn::vector<uint8_t> tile;
  for (uint64_t ty = 0; ty < tiles_y; ty++) {
    for (uint64_t tx = 0; tx < tiles_x; tx++) {
      const size_t i = static_cast<size_t>(ty * tiles_x + tx);
      const uint64_t o = offsets[i];
      if (o >= size) return BN_REFUSED(kXcfTileOffsetPastEnd, level.table + i * info.pointer_size);
      const uint64_t x0 = tx * kXcfTileSize;
      const uint64_t y0 = ty * kXcfTileSize;
      const uint32_t tw = static_cast<uint32_t>(width - x0 < kXcfTileSize ? width - x0 : kXcfTileSize);
      const uint32_t th = static_cast<uint32_t>(height - y0 < kXcfTileSize ? height - y0 : kXcfTileSize);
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
