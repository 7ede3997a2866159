// What an XCF file's layers may cost, checked before the canvas is sized. A few bytes can claim
// a huge canvas, list one large layer thousands of times or point every tile of a level at one
// tile's data; each is valid as a structure, but the decoding would take far more memory or
// time than the file can justify. So every layer is parsed and every painted layer's tiles are
// looked at first, and the file is refused when the tiles cannot be filled from the bytes
// present, or when decoding would read or produce more than the file's bytes can back:
//
//   read    structure (layer records, and for painted layers their hierarchy, level and tile
//           table) and zlib streams, at most the file's size plus kXcfRereadSlack: a file that
//           GIMP writes has each of them once, in bytes of its own;
//   decoded tile bytes of painted layers, at most the file's size times the compression's
//           best expansion plus kUnprovenBytes: no stored byte, read once, decodes to more.
//
// The checks only refuse what the decoder would refuse too, or what exceeds these bounds.
#include "codec/backing.h"
#include "codec/bytes.h"
#include "codec/deflate/inflater.h"
#include "codec/xcf/xcf_structure.h"

namespace bn {
namespace png {

namespace {

// Bytes the reader may read more than once, in all: structure shared between layers and
// re-read zlib data beyond this refuse the file.
const uint64_t kXcfRereadSlack = static_cast<uint64_t>(1) << 20;

// The fewest RLE bytes that make one channel of n pixels (n at most 64 x 64): one short run
// (opcode and value, up to 127 pixels) or one long run (opcode, 16-bit count, value).
uint64_t rle_channel_min_bytes(uint64_t n) { return n <= 127 ? 2 : 4; }

// Decoded bytes one stored byte can give, by compression: raw 1; RLE 1024 (a 4-byte long run
// fills a channel of a whole 4096-pixel tile); zlib that of deflate.
uint64_t best_expansion(uint32_t compression) {
  switch (compression) {
    case 0: return 1;
    case 1: return kXcfTileSize * kXcfTileSize / rle_channel_min_bytes(kXcfTileSize * kXcfTileSize);
    default: return kDeflateMaxExpansion;
  }
}

// The zlib frame around the deflate data: a 2-byte header and the 4-byte Adler-32.
const uint64_t kZlibFrameBytes = 6;

struct Budget {
  uint64_t left;
  bool take(uint64_t n) {
    if (n > left) return false;
    left -= n;
    return true;
  }
};

struct Costs {
  Budget read;
  Budget decoded;
};

// One tile of a painted layer: its offset, where its span ends, whether it is the last of its
// level, and its pixels of bpp bytes.
struct TilePlace {
  uint64_t o;
  uint64_t span_end;
  bool last;
  uint64_t pixels;
  uint32_t bpp;
};

// Whether the tile's data can fill it, as its decoder will read it.
bool tile_backed(const uint8_t* data, size_t size, uint32_t compression, const TilePlace& t, Costs& costs,
                 bn::vector<uint8_t>& scratch) {
  const uint64_t bytes = t.pixels * t.bpp;
  const uint64_t span = t.span_end - t.o;
  switch (compression) {
    case 0: return available(size, t.o, bytes);  // read at full size, to the end of the file
    case 1: return span >= t.bpp * rle_channel_min_bytes(t.pixels);
    case 2: {
      if (!t.last) {
        // The stream fills its span exactly, frame included.
        return span >= kZlibFrameBytes && deflate_max_output(span - kZlibFrameBytes) >= bytes && costs.read.take(span);
      }
      // The last stream of a level has nothing after it in the table to end it: it is found by
      // decoding, here within what may still be read. The decoder stops where it ends too.
      const uint64_t room = span < costs.read.left ? span : costs.read.left;
      size_t stream_length = 0;
      if (!Inflater::inflate_zlib_prefix(data + t.o, static_cast<size_t>(room), scratch, bytes, stream_length))
        return false;
      return scratch.size() == bytes && costs.read.take(stream_length);
    }
    default: return false;  // the decoder knows no other compression
  }
}

// A painted layer: its level and table as the decoder will read them, and every tile.
bool painted_layer_backed(const uint8_t* data, size_t size, const XcfImageInfo& info, const XcfLayerInfo& layer,
                          Costs& costs, bn::vector<uint8_t>& scratch) {
  XcfLevel level;
  if (!xcf_parse_level(data, size, info, layer, level)) return false;
  if (!pixel_count_ok(layer.width, layer.height)) return false;
  const uint32_t ps = info.pointer_size;
  // The hierarchy's fields and first level offset, the level's size and its table.
  if (!costs.read.take(12 + ps) || !costs.read.take(8 + (level.table_end - level.table))) return false;
  const uint64_t count = level.tiles_x * level.tiles_y;
  uint64_t pos = level.table;
  uint64_t o = 0;
  if (!xcf_take_pointer(data, size, pos, ps, o)) return false;
  for (uint64_t i = 0; i < count; i++) {
    uint64_t next = 0;  // the terminator after the last tile
    if (!xcf_take_pointer(data, size, pos, ps, next)) return false;
    if (o == 0 || o >= size) return false;
    const uint64_t x0 = (i % level.tiles_x) * kXcfTileSize;
    const uint64_t y0 = (i / level.tiles_x) * kXcfTileSize;
    const uint64_t tw = layer.width - x0 < kXcfTileSize ? layer.width - x0 : kXcfTileSize;
    const uint64_t th = layer.height - y0 < kXcfTileSize ? layer.height - y0 : kXcfTileSize;
    const TilePlace t = {o, xcf_tile_span_end(o, next, size), i + 1 == count, tw * th, level.bpp};
    if (!costs.decoded.take(t.pixels * t.bpp)) return false;
    if (!tile_backed(data, size, info.compression, t, costs, scratch)) return false;
    o = next;
  }
  return true;
}

}  // namespace

bool xcf_layers_backed(const uint8_t* data, size_t size, const XcfImageInfo& info,
                       const bn::vector<uint64_t>& offsets) {
  Costs costs = {{saturating_add(size, kXcfRereadSlack)},
                 {saturating_add(saturating_mul(size, best_expansion(info.compression)), kUnprovenBytes)}};
  bn::vector<uint8_t> scratch;  // the last zlib tile of each level, decoded to find its end
  for (size_t i = 0; i < offsets.size(); i++) {
    XcfLayerInfo layer;
    uint64_t record_end = 0;
    if (!xcf_parse_layer(data, size, info, offsets[i], layer, record_end)) return false;
    if (!costs.read.take(record_end - offsets[i])) return false;
    if (!layer.visible || layer.opacity == 0) continue;  // parsed, never decoded
    if (!painted_layer_backed(data, size, info, layer, costs, scratch)) return false;
  }
  return true;
}

}  // namespace png
}  // namespace bn
