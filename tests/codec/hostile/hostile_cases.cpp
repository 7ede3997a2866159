#include "tests/codec/hostile/hostile_cases.h"

#include <algorithm>
#include <cstring>

#include "codec/xcf/xcf_structure.h"
#include "tests/codec/png/png_builder.h"
#include "tests/codec/xcf/xcf_builder.h"

#ifdef BN_HAVE_ZLIB
#include <zlib.h>
#endif

namespace hostile {

namespace {

using pngtest::Bytes;
using pngtest::PngBuilder;
using xcftest::File;
using xcftest::Layer;

// --- XCF ---------------------------------------------------------------------------------

Layer solid_layer(uint32_t w, uint32_t h, std::vector<xcftest::Prop> props = {}) {
  Layer L;
  L.width = w;
  L.height = h;
  L.type = 1;
  L.name = "";
  L.pixels.resize(size_t(w) * h * 4);
  for (size_t i = 0; i < L.pixels.size(); i++) L.pixels[i] = uint8_t(0x20 + 0x30 * (i % 4));
  L.props = std::move(props);
  return L;
}

// One 1 x 1 layer whose hierarchy lies just past the end of the file: the file ends where the
// hierarchy would begin.
Bytes xcf_hierarchy_past_end(uint32_t w, uint32_t h) {
  File f = xcftest::canvas(w, h);
  f.layers.push_back(solid_layer(1, 1));
  Bytes b = f.build();
  b.resize(f.places[0].hierarchy);
  return b;
}

// A level of width x height whose tile offsets all name the one tile of a built 64 x 64 layer
// (RGBA, or grey): the new level is appended and the layer, its hierarchy and its record made
// that size. The file is padded with zeros to pad_to bytes.
Bytes xcf_level_naming_one_tile(uint32_t width, uint32_t height, uint32_t canvas_w, uint32_t canvas_h,
                                bool grey = false, size_t pad_to = 0) {
  File f = xcftest::canvas(canvas_w, canvas_h);
  Layer L = solid_layer(64, 64);
  if (grey) {
    L.type = 2;
    L.pixels.assign(64 * 64, 0x80);
  }
  f.layers.push_back(L);
  Bytes b = f.build();
  const xcftest::LayerPlace& P = f.places[0];
  const size_t level = b.size();
  const uint64_t tiles = uint64_t((width + 63) / 64) * ((height + 63) / 64);
  b.resize(level + 8 + (tiles + 1) * 4, 0);
  xcftest::put_be32(b, level, width);
  xcftest::put_be32(b, level + 4, height);
  for (uint64_t t = 0; t < tiles; t++) xcftest::put_be32(b, level + 8 + t * 4, uint32_t(P.tiles[0]));
  for (size_t at : {P.record, P.hierarchy}) {
    xcftest::put_be32(b, at, width);
    xcftest::put_be32(b, at + 4, height);
  }
  xcftest::put_be32(b, P.hierarchy + 12, uint32_t(level));
  if (b.size() < pad_to) b.resize(pad_to, 0);
  return b;
}

// The same for a grey level in a file of 1 MiB with as many tiles as the reader lets it have:
// what it must spend is the layer record, the hierarchy (12 + 4 bytes read), the level (8 and
// 4 a tile and terminator) and 4 bytes of RLE a tile.
Bytes xcf_grey_level_at_the_bound() {
  File probe = xcftest::canvas(64, 64);
  probe.layers.push_back(solid_layer(64, 64));
  probe.build();
  const uint64_t record = probe.places[0].hierarchy - probe.places[0].record;
  const uint64_t size = 1u << 20;
  const uint64_t tiles = (size + bn::png::kXcfRereadSlack - record - 16 - 12) / 8;
  const uint32_t rows = static_cast<uint32_t>(tiles / 512);
  return xcf_level_naming_one_tile(32768, rows * 64, 32768, rows * 64, true, size);
}

// One grey side x side layer at half opacity, its tiles of its own, named over a canvas of its
// size as often as the reader lets a file of 1 MiB: each naming spends the record, the
// hierarchy (12 + 4 bytes read), the level (8 and 4 a tile and terminator) and 4 bytes of RLE a
// tile.
Bytes xcf_stacked_layer_at_the_bound(uint32_t side) {
  File f = xcftest::canvas(side, side);
  Layer L = solid_layer(side, side, {xcftest::prop_u32(6, 128)});
  L.type = 2;
  L.pixels.assign(size_t(side) * side, 0x80);
  f.layers.push_back(L);
  f.build();
  const uint64_t tiles = uint64_t((side + 63) / 64) * ((side + 63) / 64);
  const uint64_t naming = (f.places[0].hierarchy - f.places[0].record) + 16 + 8 + 4 * (tiles + 1) + 4 * tiles;
  const uint64_t size = 1u << 20;
  f.list.assign((size + bn::png::kXcfRereadSlack) / naming, 0);
  Bytes b = f.build();
  if (b.size() < size) b.resize(size, 0);
  return b;
}

// count layer records of their own, each sharing the hierarchy of one side x side layer.
Bytes xcf_layers_sharing_a_hierarchy(uint32_t side, size_t count) {
  File f = xcftest::canvas(side, side);
  f.layers.push_back(solid_layer(side, side));
  for (size_t i = 1; i < count; i++) f.layers.push_back(solid_layer(1, 1));
  Bytes b = f.build();
  for (size_t i = 1; i < count; i++) {
    const size_t record = f.places[i].record;
    xcftest::put_be32(b, record, side);
    xcftest::put_be32(b, record + 4, side);
    xcftest::put_be32(b, f.places[i].hierarchy - 8, uint32_t(f.places[0].hierarchy));
  }
  return b;
}

// A hidden layer with a property list of entries 8 bytes each, named count times.
Bytes xcf_long_properties_listed(size_t entries, size_t count) {
  File f = xcftest::canvas(64, 64);
  std::vector<xcftest::Prop> props(entries, xcftest::Prop{99, {}});
  props.push_back(xcftest::prop_u32(8, 0));
  f.layers.push_back(solid_layer(1, 1, props));
  f.list.assign(count, 0);
  return f.build();
}

// A 1 x 1 zlib layer whose stream holds its 4 bytes after `empty` empty stored blocks, named
// count times: every decode reads the whole stream for one pixel.
Bytes xcf_padded_zlib_tile_listed(size_t empty, size_t count) {
  File f = xcftest::canvas(1, 1, 0);
  f.layers.push_back(solid_layer(1, 1));
  f.list.assign(count, 0);
  Bytes b = f.build();
  b[f.layer_list - 9] = 2;  // the compression property's byte: zlib
  const Bytes pixel(b.begin() + f.places[0].tiles[0], b.end());
  b.resize(f.places[0].tiles[0]);
  b.push_back(0x78);
  b.push_back(0x01);
  for (size_t i = 0; i < empty; i++) b.insert(b.end(), {0x00, 0x00, 0x00, 0xFF, 0xFF});
  b.insert(b.end(), {0x01, 0x04, 0x00, 0xFB, 0xFF});
  b.insert(b.end(), pixel.begin(), pixel.end());
  pngtest::put_be32(b, bn::png::adler32(pixel.data(), pixel.size()));
  return b;
}

// count distinct small layers, each of its own structure and tiles.
Bytes xcf_distinct_layers(size_t count) {
  File f = xcftest::canvas(64, 64);
  for (size_t i = 0; i < count; i++) {
    Layer L = solid_layer(8, 8, {xcftest::prop_offsets(int32_t(i % 8) * 8, int32_t(i / 8 % 8) * 8)});
    f.layers.push_back(L);
  }
  return f.build();
}

// A canvas of w x h around one 1 x 1 layer; damaged: its RLE tile makes two pixels of one.
Bytes xcf_canvas_around_a_pixel(uint32_t w, uint32_t h, bool damaged) {
  File f = xcftest::canvas(w, h);
  f.layers.push_back(solid_layer(1, 1));
  Bytes b = f.build();
  if (damaged) b[f.places[0].tiles[0]] = 1;
  return b;
}

// --- Animated PNG --------------------------------------------------------------------------

Bytes rgba_rows(uint32_t w, uint32_t h, uint8_t filter = 0) {
  Bytes rows;
  for (uint32_t y = 0; y < h; y++) {
    rows.push_back(filter);
    for (uint32_t x = 0; x < w * 4; x++) rows.push_back(uint8_t(x * 7 + y));
  }
  return rows;
}

// A canvas of side x side whose first frame (the IDAT image) claims frame x frame pixels,
// followed by count - 1 frames that claim as much, each with a few bytes of data.
Bytes apng_frames_claiming(uint32_t side, uint32_t frame, uint32_t count, size_t idat_bytes) {
  PngBuilder b;
  b.ihdr(side, side, 8, 6).chunk("acTL", pngtest::actl_data(count)).chunk("fcTL", pngtest::fctl_data(frame, frame, 0, 0));
  b.idat(Bytes(idat_bytes, 0));
  for (uint32_t i = 1; i < count; i++) {
    b.chunk("fcTL", pngtest::fctl_data(frame, frame, 0, 0)).chunk("fdAT", pngtest::fdat_data({0x78, 0x01, 0x03, 0x00}));
  }
  return b.iend().bytes();
}

// count frames of 16 x 16 with real data over a 64 x 64 canvas.
Bytes apng_small_frames(uint32_t count) {
  PngBuilder b;
  b.ihdr(64, 64, 8, 6).chunk("acTL", pngtest::actl_data(count)).chunk("fcTL", pngtest::fctl_data(16, 16, 0, 0));
  b.idat(rgba_rows(16, 16));
  for (uint32_t i = 1; i < count; i++) {
    b.chunk("fcTL", pngtest::fctl_data(16, 16, (i % 4) * 16, (i / 4 % 4) * 16, 0, 1));
    b.chunk("fdAT", pngtest::fdat_data(pngtest::zlib_stored(rgba_rows(16, 16))));
  }
  return b.iend().bytes();
}

// A side x side canvas whose one frame is a 1 x 1 IDAT image; damaged: its filter byte is 5.
Bytes apng_canvas_around_a_pixel(uint32_t side, bool damaged) {
  return PngBuilder()
      .ihdr(side, side, 8, 6)
      .chunk("acTL", pngtest::actl_data(1))
      .chunk("fcTL", pngtest::fctl_data(1, 1, 0, 0))
      .idat(rgba_rows(1, 1, damaged ? 5 : 0))
      .iend()
      .bytes();
}

}  // namespace

std::vector<Case> cases(bool full) {
  const size_t many = full ? 10000 : 1000;
  std::vector<Case> c;
  // As first found: a canvas sized before any layer or frame was checked, a layer listed
  // thousands of times, a level naming one tile's data for all its tiles.
  c.push_back({"xcf-canvas-30000-hierarchy-past-end", "xcf", xcf_hierarchy_past_end(30000, 30000), Outcome::Refused});
  c.push_back({"xcf-canvas-2g-pixels-hierarchy-past-end", "xcf", xcf_hierarchy_past_end(65536, 32768), Outcome::Refused});
  c.push_back({"apng-frame-30000-little-data", "png", apng_frames_claiming(30000, 30000, 1, 4096), Outcome::Refused});
  {
    File f = xcftest::canvas(2048, 2048);
    f.layers.push_back(solid_layer(2048, 2048));
    f.list.assign(many, 0);
    c.push_back({"xcf-one-layer-listed-many-times", "xcf", f.build(), Outcome::Refused});
  }
  c.push_back({"xcf-level-naming-one-tile", "xcf",
               full ? xcf_level_naming_one_tile(6400, 6400, 64, 64) : xcf_level_naming_one_tile(5120, 5120, 64, 64),
               Outcome::Refused});
  // Siblings: animated PNG with many frames.
  c.push_back({"apng-many-frames-claiming", "png", apng_frames_claiming(30000, 1000, full ? 2000 : 100, 8),
               Outcome::Refused});
  c.push_back({"apng-many-small-frames", "png", apng_small_frames(full ? 1000 : 20), Outcome::Loads});
  c.push_back({"apng-huge-canvas-one-pixel", "png", apng_canvas_around_a_pixel(30000, false),
               Outcome::CanvasRefusedByHost});
  c.push_back({"apng-huge-canvas-damaged-pixel", "png", apng_canvas_around_a_pixel(30000, true), Outcome::Refused});
  // XCF with many layers or levels.
  c.push_back({"xcf-layers-sharing-a-hierarchy", "xcf", xcf_layers_sharing_a_hierarchy(2048, full ? 2000 : 200),
               Outcome::Refused});
  c.push_back({"xcf-long-properties-listed", "xcf",
               full ? xcf_long_properties_listed(8192, 20000) : xcf_long_properties_listed(1024, 1000),
               Outcome::Refused});
  c.push_back({"xcf-padded-zlib-tile-listed", "xcf",
               full ? xcf_padded_zlib_tile_listed(20000, 10000) : xcf_padded_zlib_tile_listed(1000, 1000),
               Outcome::Refused});
  c.push_back({"xcf-distinct-layers", "xcf", xcf_distinct_layers(full ? 2000 : 64), Outcome::Loads});
  if (full) {
    // The most work the bounds let a file of 1 MiB ask for: half a billion grey pixels, decoded
    // from tiles named again and again, stacked on a small canvas or filling a large one.
    c.push_back({"xcf-stacked-layer-at-the-bound", "xcf", xcf_stacked_layer_at_the_bound(2048), Outcome::Loads});
    c.push_back({"xcf-grey-level-at-the-bound", "xcf", xcf_grey_level_at_the_bound(), Outcome::CanvasRefusedByHost});
  }
  c.push_back({"xcf-canvas-4200-one-pixel", "xcf", xcf_canvas_around_a_pixel(4200, 4200, false), Outcome::Loads});
  c.push_back({"xcf-canvas-30000-one-pixel", "xcf", xcf_canvas_around_a_pixel(30000, 30000, false),
               Outcome::CanvasRefusedByHost});
  c.push_back({"xcf-canvas-30000-damaged-pixel", "xcf", xcf_canvas_around_a_pixel(30000, 30000, true),
               Outcome::Refused});
  return c;
}

std::vector<uint8_t> png_bomb(uint64_t zeros) {
#ifdef BN_HAVE_ZLIB
  z_stream z;
  std::memset(&z, 0, sizeof z);
  if (deflateInit(&z, 9) != Z_OK) return {};
  static const std::vector<uint8_t> block(1u << 20, 0);
  Bytes out;
  uint8_t buf[1u << 16];
  uint64_t fed = 0;
  int flush;
  do {
    const uint64_t n = std::min<uint64_t>(block.size(), zeros - fed);
    z.next_in = const_cast<Bytef*>(block.data());
    z.avail_in = static_cast<uInt>(n);
    fed += n;
    flush = fed == zeros ? Z_FINISH : Z_NO_FLUSH;
    do {
      z.next_out = buf;
      z.avail_out = sizeof buf;
      deflate(&z, flush);
      out.insert(out.end(), buf, buf + (sizeof buf - z.avail_out));
    } while (z.avail_out == 0);
  } while (flush != Z_FINISH);
  deflateEnd(&z);
  return PngBuilder().ihdr(30000, 30000, 8, 6).chunk("IDAT", out).iend().bytes();
#else
  (void)zeros;
  return {};
#endif
}

}  // namespace hostile
