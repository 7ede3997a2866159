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

// Converts one row of count decoded pixels of a layer type to RGBA8.
void convert_row(uint32_t type, const uint8_t* src, uint32_t count, const PixelTables& t, uint8_t* dst) {
  const uint8_t opaque = t.alpha[255];
  switch (type) {
    case 0:
      for (uint32_t i = 0; i < count; i++, src += 3, dst += 4) {
        dst[0] = src[0];
        dst[1] = src[1];
        dst[2] = src[2];
        dst[3] = opaque;
      }
      break;
    case 1:
      for (uint32_t i = 0; i < count; i++, src += 4, dst += 4) {
        dst[0] = src[0];
        dst[1] = src[1];
        dst[2] = src[2];
        dst[3] = t.alpha[src[3]];
      }
      break;
    case 2:
      for (uint32_t i = 0; i < count; i++, src += 1, dst += 4) {
        dst[0] = dst[1] = dst[2] = src[0];
        dst[3] = opaque;
      }
      break;
    case 3:
      for (uint32_t i = 0; i < count; i++, src += 2, dst += 4) {
        dst[0] = dst[1] = dst[2] = src[0];
        dst[3] = t.alpha[src[1]];
      }
      break;
    case 4:
      for (uint32_t i = 0; i < count; i++, src += 1, dst += 4) {
        const uint8_t* c = t.palette + 3 * src[0];
        dst[0] = c[0];
        dst[1] = c[1];
        dst[2] = c[2];
        dst[3] = opaque;
      }
      break;
    default:  // 5
      for (uint32_t i = 0; i < count; i++, src += 2, dst += 4) {
        const uint8_t* c = t.palette + 3 * src[0];
        dst[0] = c[0];
        dst[1] = c[1];
        dst[2] = c[2];
        dst[3] = t.alpha[src[1]];
      }
      break;
  }
}

// Writes value into count pixels of one channel: out[k x bpp] for k < count.
void fill_channel(uint8_t* out, uint32_t bpp, uint32_t count, uint8_t value) {
  if (bpp == 1) {
    bn_memset(out, value, count);
    return;
  }
  for (uint32_t k = 0; k < count; k++) out[static_cast<size_t>(k) * bpp] = value;
}

void copy_channel(uint8_t* out, uint32_t bpp, uint32_t count, const uint8_t* src) {
  if (bpp == 1) {
    bn_memcpy(out, src, count);
    return;
  }
  for (uint32_t k = 0; k < count; k++) out[static_cast<size_t>(k) * bpp] = src[k];
}

// Where a tile's stored bytes may lie: up to the next tile's offset when that is greater, else
// to the end of the file. A next offset past the end of the file is cut back to it, so the span
// never leaves the buffer.
uint64_t tile_span_end(const bn::vector<uint64_t>& offsets, size_t i, size_t size) {
  if (i + 1 < offsets.size() && offsets[i + 1] > offsets[i] && offsets[i + 1] < size) return offsets[i + 1];
  return size;
}

// The tile's decoded bytes: either a pointer into the file (raw tiles) or the tile buffer.
bool decode_tile(const uint8_t* data, size_t size, uint32_t compression, uint64_t o, uint64_t span_end,
                 bool last, uint32_t pixel_count, uint32_t bpp, bn::vector<uint8_t>& tile,
                 const uint8_t*& decoded) {
  const uint64_t expected = static_cast<uint64_t>(pixel_count) * bpp;
  switch (compression) {
    case 0:
      // Raw tiles are read at their full size; only the end of the file limits them.
      if (!available(size, o, expected)) return false;
      decoded = data + o;
      return true;
    case 1:
      if (!xcf_decode_rle_tile(data + o, static_cast<size_t>(span_end - o), pixel_count, bpp, tile)) return false;
      decoded = tile.data();
      return true;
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
      decoded = tile.data();
      return true;
    }
    default:
      return false;
  }
}

}  // namespace

bool xcf_decode_rle_tile(const uint8_t* src, size_t len, uint32_t pixel_count, uint32_t bpp,
                         bn::vector<uint8_t>& out) {
  // Every byte is written on success, so the buffer is not cleared first.
  const uint64_t total = static_cast<uint64_t>(pixel_count) * bpp;
  if (!out.try_resize_for_overwrite(static_cast<size_t>(total))) return false;
  uint8_t* base = out.data();
  size_t p = 0;  // one read position through all channels
  for (uint32_t ch = 0; ch < bpp; ch++) {
    uint32_t done = 0;
    while (done < pixel_count) {
      if (p >= len) return false;
      const uint32_t b = src[p];
      const uint32_t remaining = pixel_count - done;
      uint8_t* dst = base + static_cast<size_t>(done) * bpp + ch;
      uint32_t n;
      if (b <= 126) {
        n = b + 1;
        if (!available(len, p + 1, 1) || n > remaining) return false;
        fill_channel(dst, bpp, n, src[p + 1]);
        p += 2;
      } else if (b == 127) {
        if (!available(len, p + 1, 3)) return false;
        n = load_be16(src + p + 1);
        if (n == 0 || n > remaining) return false;
        fill_channel(dst, bpp, n, src[p + 3]);
        p += 4;
      } else if (b == 128) {
        if (!available(len, p + 1, 2)) return false;
        n = load_be16(src + p + 1);
        if (n == 0 || n > remaining || !available(len, p + 3, n)) return false;
        copy_channel(dst, bpp, n, src + p + 3);
        p += 3 + n;
      } else {
        n = 256 - b;
        if (n > remaining || !available(len, p + 1, n)) return false;
        copy_channel(dst, bpp, n, src + p + 1);
        p += 1 + n;
      }
      done += n;
    }
  }
  return true;
}

bool xcf_decode_layer_pixels(const uint8_t* data, size_t size, const XcfImageInfo& info,
                             const XcfLayerInfo& layer, bn::vector<uint8_t>& out) {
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
  // Every byte is written by some tile, since the tiles cover the layer.
  if (!out.try_resize_for_overwrite(static_cast<size_t>(width * height * 4))) return false;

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
      const uint8_t* decoded = nullptr;
      if (!decode_tile(data, size, info.compression, o, tile_span_end(offsets, i, size), i + 1 == offsets.size(),
                       tw * th, bpp, tile, decoded)) {
        return false;
      }
      for (uint32_t r = 0; r < th; r++) {
        convert_row(layer.type, decoded + static_cast<size_t>(r) * tw * bpp, tw, tables,
                    out.data() + ((y0 + r) * width + x0) * 4);
      }
    }
  }
  return true;
}

}  // namespace png
}  // namespace bn
