// What an XCF file's layers may cost, checked before the canvas is sized. A few bytes can claim
// a huge canvas, list one large layer thousands of times or point every tile of a level at one
// tile's data; each is valid as a structure, but decoding it would take far more memory or time
// than the file can justify. So every layer is parsed and every painted layer's tiles are
// looked at first, and the file is refused when a tile's data cannot fill it, or when the file
// is too small for what it asks the reader to read and decode.
//
// The measure: the bytes that any file must spend on what will be read. Each listed layer's
// record; for each painted layer its hierarchy fields, its level and tile table; for each of its
// tiles the least data that can make it (raw: all of it; RLE: 2 or 4 bytes a channel; zlib: the
// stream as it lies in the file). A file that GIMP writes holds each of these once, in bytes of
// its own, so their sum is at most its size. A file whose layers, levels or tiles name the same
// bytes again is let spend kXcfRereadSlack (xcf_structure.h) beyond its size, and no more. Since no stored byte
// decodes to more than 1032, decoding is bounded by the file's size too.
#include "codec/backing.h"
#include "codec/bytes.h"
#include "codec/deflate/inflater.h"
#include "codec/xcf/xcf_structure.h"

namespace bn {
namespace png {

namespace {

// The fewest RLE bytes that make one channel of n pixels (n at most 64 x 64): one short run
// (opcode and value, up to 127 pixels) or one long run (opcode, 16-bit count, value).
uint64_t rle_channel_min_bytes(uint64_t n) { return n <= 127 ? 2 : 4; }

#if BN_REFUSAL_REASONS
// A budget that runs out: the layers would make the reader read more than the file backs.
constexpr char kOverBudget[] = "layer data exceeds what the file can hold";
#endif

// The zlib frame around the deflate data: a 2-byte header and the 4-byte Adler-32.
const uint64_t kZlibFrameBytes = 6;

// The bytes still allowed to be spent; take fails once they would run out.
struct Budget {
  uint64_t left;
  bool take(uint64_t n) {
    if (n > left) return false;
    left -= n;
    return true;
  }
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

// Whether the tile's data can fill it as its decoder will read it, its least data taken from
// the budget.
bool tile_backed(const uint8_t* data, size_t size, uint32_t compression, const TilePlace& t, Budget& budget,
                 bn::vector<uint8_t>& scratch) {
  const uint64_t bytes = t.pixels * t.bpp;
  const uint64_t span = t.span_end - t.o;
  switch (compression) {
    case 0:  // read at full size
      if (!available(size, t.o, bytes)) return BN_REFUSED(kXcfTileDataPastEnd, t.o);
      return budget.take(bytes) || BN_REFUSED(kOverBudget, t.o);
    case 1: {
      // Fewer bytes than the least the channels need: the decoder would run out inside them.
      const uint64_t least = t.bpp * rle_channel_min_bytes(t.pixels);
      if (span < least) return BN_REFUSED(kXcfRleCutShort, t.o);
      return budget.take(least) || BN_REFUSED(kOverBudget, t.o);
    }
    case 2: {
      if (!t.last) {
        // The stream fills its span exactly, frame included: a span that cannot inflate to the
        // tile's size is a stream of the wrong size.
        if (span < kZlibFrameBytes || deflate_max_output(span - kZlibFrameBytes) < bytes)
          return BN_REFUSED(kXcfZlibWrongSize, t.o);
        return budget.take(span) || BN_REFUSED(kOverBudget, t.o);
      }
      // The last stream of a level has nothing after it in the table to end it: it is found by
      // decoding, here within what the budget still allows. The decoder stops where it ends too.
      const uint64_t room = span < budget.left ? span : budget.left;
      size_t stream_length = 0;
      if (!Inflater::inflate_zlib_prefix(data + t.o, static_cast<size_t>(room), scratch, bytes, stream_length)) {
        BN_PLACE_REFUSAL(t.o);  // the Inflater's own reason, at the stream
        // Its limit is the tile's size: a stream that would pass it is of the wrong size.
        BN_RESTATE_REFUSAL(kInflateOutputLimit, kXcfZlibWrongSize, t.o);
        return BN_REFUSED(kXcfZlibDamaged, t.o);
      }
      if (scratch.size() != bytes) return BN_REFUSED(kXcfZlibWrongSize, t.o);
      return budget.take(stream_length) || BN_REFUSED(kOverBudget, t.o);
    }
    default: return BN_REFUSED(kXcfCompressionUnsupported, t.o);  // the decoder knows no other
  }
}

// A painted layer: its level and table as the decoder will read them, and every tile.
bool painted_layer_backed(const uint8_t* data, size_t size, const XcfImageInfo& info, const XcfLayerInfo& layer,
                          Budget& budget, bn::vector<uint8_t>& scratch) {
  XcfLevel level;
  if (!xcf_parse_level(data, size, info, layer, level)) return false;
  if (!pixel_count_ok(layer.width, layer.height)) return BN_REFUSED(kXcfLayerTooLarge, kNoOffset);
  const uint32_t ps = info.pointer_size;
  // The hierarchy's fields and first level offset, the level's size and its table.
  if (!budget.take(12 + ps) || !budget.take(8 + (level.table_end - level.table)))
    return BN_REFUSED(kOverBudget, layer.hierarchy);
  const uint64_t count = level.tiles_x * level.tiles_y;
  uint64_t pos = level.table;
  uint64_t o = 0;
  if (!xcf_take_pointer(data, size, pos, ps, o)) return false;
  for (uint64_t i = 0; i < count; i++) {
    const uint64_t field = pos - ps;  // where o is stored
    uint64_t next = 0;  // the terminator after the last tile
    if (!xcf_take_pointer(data, size, pos, ps, next)) return false;  // xcf_parse_level saw the table
    if (o == 0) return BN_REFUSED(kXcfTileOffsetZero, field);
    if (o >= size) return BN_REFUSED(kXcfTileOffsetPastEnd, field);
    const uint64_t x0 = (i % level.tiles_x) * kXcfTileSize;
    const uint64_t y0 = (i / level.tiles_x) * kXcfTileSize;
    const uint64_t tw = layer.width - x0 < kXcfTileSize ? layer.width - x0 : kXcfTileSize;
    const uint64_t th = layer.height - y0 < kXcfTileSize ? layer.height - y0 : kXcfTileSize;
    const TilePlace t = {o, xcf_tile_span_end(o, next, size), i + 1 == count, tw * th, level.bpp};
    if (!tile_backed(data, size, info.compression, t, budget, scratch)) return false;
    o = next;
  }
  return true;
}

}  // namespace

bool xcf_layers_backed(const uint8_t* data, size_t size, const XcfImageInfo& info,
                       const bn::vector<uint64_t>& offsets) {
  Budget budget = {saturating_add(size, kXcfRereadSlack)};
  bn::vector<uint8_t> scratch;  // the last zlib tile of each level, decoded to find its end
  for (size_t i = 0; i < offsets.size(); i++) {
    XcfLayerInfo layer;
    uint64_t record_end = 0;
    if (!xcf_parse_layer(data, size, info, offsets[i], layer, record_end)) return false;
    BN_VISIT(xcf_layer(i, offsets[i], layer, data + layer.name_at, layer.name_length));
    if (!budget.take(record_end - offsets[i])) return BN_REFUSED(kOverBudget, offsets[i]);
    if (!layer.visible || layer.opacity == 0) continue;  // parsed, never decoded
    if (!painted_layer_backed(data, size, info, layer, budget, scratch)) {
      BN_PLACE_REFUSAL(offsets[i]);  // a rule about the layer record (its type, its size)
      return false;
    }
  }
  return true;
}

}  // namespace png
}  // namespace bn
