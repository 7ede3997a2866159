// Tiles, pixel conversion and layer composition, on small built files.
#include <array>
#include <climits>
#include <functional>

#include "codec/image.h"
#include "codec/xcf/xcf_structure.h"
#include "tests/codec/xcf/xcf_test_fixture.h"
#include "tests/codec/xcf/xcf_builder.h"

namespace {

using namespace xcftest;
using XcfPixels = XcfTest;
using Rgba = std::array<uint8_t, 4>;

std::vector<uint8_t> pattern(uint32_t w, uint32_t h, uint32_t bpp, uint32_t seed) {
  std::vector<uint8_t> p(size_t(w) * h * bpp);
  for (size_t i = 0; i < p.size(); i++) {
    // Runs and noise alike, so RLE uses both opcode kinds.
    const size_t px = i / bpp;
    p[i] = (px / 7) % 3 == 0 ? uint8_t(seed * 31 + i % bpp) : uint8_t((i * 2654435761u + seed) >> 13);
  }
  return p;
}

Layer make_layer(uint32_t w, uint32_t h, uint32_t type, std::vector<uint8_t> pixels, std::vector<Prop> props = {}) {
  Layer L;
  L.width = w;
  L.height = h;
  L.type = type;
  L.pixels = std::move(pixels);
  L.props = std::move(props);
  return L;
}

struct Loaded {
  bool ok = false;
  bn::png::Image image;
  Rgba at(uint32_t x, uint32_t y) const {
    const uint8_t* p = image.pixels.data() + (size_t(y) * image.width + x) * 4;
    return {p[0], p[1], p[2], p[3]};
  }
  std::vector<uint8_t> bytes() const { return std::vector<uint8_t>(image.pixels.begin(), image.pixels.end()); }
};

Loaded load(const std::vector<uint8_t>& bytes) {
  Loaded r;
  r.ok = bn::png::load_memory(bytes.data(), bytes.size(), r.image);
  if (!r.ok) EXPECT_EQ(r.image.pixels.data(), nullptr);
  return r;
}

TEST_F(XcfPixels, TilesOfA70By65LayerInOrder) {
  File f = canvas(70, 65, 0);
  f.layers.push_back(make_layer(70, 65, 1, pattern(70, 65, 4, 1)));
  const std::vector<uint8_t> bytes = f.build();
  const LayerPlace& P = f.places[0];
  ASSERT_EQ(P.tiles.size(), 4u);
  const size_t sizes[4] = {64 * 64 * 4, 6 * 64 * 4, 64 * 1 * 4, 6 * 1 * 4};
  for (int t = 0; t < 4; t++) EXPECT_EQ(P.tile_ends[t] - P.tiles[t], sizes[t]);
  for (int compression : {0, 1, 2}) {
#ifndef BN_HAVE_ZLIB
    if (compression == 2) continue;
#endif
    SCOPED_TRACE(compression);
    f.compression = compression;
    Loaded r = load(f.build());
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.image.width, 70u);
    EXPECT_EQ(r.image.height, 65u);
    // Over a transparent canvas, a full-size layer at (0, 0) is copied as it stands.
    EXPECT_EQ(r.bytes(), f.layers[0].pixels);
  }
  EXPECT_EQ(leaked(), 0u);
}

TEST_F(XcfPixels, EveryLayerTypeConverts) {
  const std::vector<uint8_t> map = {200, 0, 0, 0, 200, 0};  // entries 0 and 1
  struct TypeCase {
    uint32_t type;
    std::vector<uint8_t> px;  // two pixels
    Rgba first, second;
  };
  const std::vector<TypeCase> cases = {
      {0, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 255}, {4, 5, 6, 255}},
      {1, {1, 2, 3, 0, 4, 5, 6, 99}, {1, 2, 3, 0}, {4, 5, 6, 99}},
      {2, {7, 250}, {7, 7, 7, 255}, {250, 250, 250, 255}},
      {3, {7, 0, 250, 40}, {7, 7, 7, 0}, {250, 250, 250, 40}},
      {4, {1, 2}, {0, 200, 0, 255}, {0, 0, 0, 255}},  // index 2 has no entry: black
      {5, {0, 77, 255, 10}, {200, 0, 0, 77}, {0, 0, 0, 10}},
  };
  for (int compression : {0, 1}) {
    for (const TypeCase& c : cases) {
      SCOPED_TRACE(testing::Message() << "type " << c.type << " compression " << compression);
      File f = canvas(2, 1, compression);
      f.base_type = 2;
      f.image_props.push_back(prop_colormap(map));
      f.layers.push_back(make_layer(2, 1, c.type, c.px));
      Loaded r = load(f.build());
      ASSERT_TRUE(r.ok);
      EXPECT_EQ(r.at(0, 0), c.first);
      EXPECT_EQ(r.at(1, 0), c.second);
    }
  }
  // An indexed layer in a file without a colour map is black.
  File f = canvas(1, 1);
  f.layers.push_back(make_layer(1, 1, 5, {3, 128}));
  Loaded r = load(f.build());
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.at(0, 0), (Rgba{0, 0, 0, 128}));
}

// Rows long enough for the converters' vector steps (70 pixels: a 64-pixel tile and a 6-pixel
// one), every layer type, every compression, with and without an opacity below 255, against
// the conversion table applied a pixel at a time.
TEST_F(XcfPixels, EveryLayerTypeConvertsOnWideRows) {
  std::vector<uint8_t> map(3 * 200);
  for (size_t i = 0; i < map.size(); i++) map[i] = uint8_t(i * 37 + 11);
  const uint32_t bpps[6] = {3, 4, 1, 2, 1, 2};
  for (int compression : {0, 1, 2}) {
#ifndef BN_HAVE_ZLIB
    if (compression == 2) continue;
#endif
    for (uint32_t type = 0; type < 6; type++) {
      for (uint32_t opacity : {255u, 100u}) {
        SCOPED_TRACE(testing::Message() << "type " << type << " compression " << compression << " opacity " << opacity);
        const uint32_t w = 70, h = 3, bpp = bpps[type];
        File f = canvas(w, h, compression);
        f.image_props.push_back(prop_colormap(map));
        f.layers.push_back(make_layer(w, h, type, pattern(w, h, bpp, type + 3), {prop_u32(6, opacity)}));
        const std::vector<uint8_t>& px = f.layers[0].pixels;
        std::vector<uint8_t> want(size_t(w) * h * 4);
        for (size_t i = 0; i < size_t(w) * h; i++) {
          const uint8_t* p = &px[i * bpp];
          uint8_t rgba[4] = {p[0], p[0], p[0], 255};
          if (type <= 1) rgba[1] = p[1], rgba[2] = p[2];
          if (type >= 4) {
            const size_t e = 3 * size_t(p[0]);
            for (int c = 0; c < 3; c++) rgba[c] = e + 2 < map.size() ? map[e + c] : 0;
          }
          if (type == 1) rgba[3] = p[3];
          if (type == 3 || type == 5) rgba[3] = p[1];
          rgba[3] = uint8_t((rgba[3] * opacity + 127) / 255);
          std::copy(rgba, rgba + 4, &want[i * 4]);
        }
        Loaded r = load(f.build());
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(r.bytes(), want);
      }
    }
  }
}

TEST_F(XcfPixels, FirstListedLayerIsOnTop) {
  File f = canvas(2, 1);
  f.layers.push_back(make_layer(1, 1, 0, {255, 0, 0}));                          // top
  f.layers.push_back(make_layer(2, 1, 1, {0, 0, 255, 255, 0, 255, 0, 255}));  // bottom
  Loaded r = load(f.build());
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.at(0, 0), (Rgba{255, 0, 0, 255}));
  EXPECT_EQ(r.at(1, 0), (Rgba{0, 255, 0, 255}));
  std::swap(f.layers[0], f.layers[1]);
  r = load(f.build());
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.at(0, 0), (Rgba{0, 0, 255, 255}));
  EXPECT_EQ(r.at(1, 0), (Rgba{0, 255, 0, 255}));
}

TEST_F(XcfPixels, OffCanvasPartsAreDropped) {
  // A 4 x 3 layer at (3, -1) on a 6 x 5 canvas: its top row and its last column fall off.
  File f = canvas(6, 5);
  std::vector<uint8_t> px;
  for (uint32_t y = 0; y < 3; y++)
    for (uint32_t x = 0; x < 4; x++) px.insert(px.end(), {uint8_t(x), uint8_t(y), 9, 255});
  f.layers.push_back(make_layer(4, 3, 1, px, {prop_offsets(3, -1)}));
  Loaded r = load(f.build());
  ASSERT_TRUE(r.ok);
  for (uint32_t y = 0; y < 5; y++) {
    for (uint32_t x = 0; x < 6; x++) {
      SCOPED_TRACE(testing::Message() << x << "," << y);
      const int lx = int(x) - 3, ly = int(y) + 1;
      if (lx >= 0 && ly < 3)
        EXPECT_EQ(r.at(x, y), (Rgba{uint8_t(lx), uint8_t(ly), 9, 255}));
      else
        EXPECT_EQ(r.at(x, y), (Rgba{0, 0, 0, 0}));
    }
  }
  // Wholly off the canvas, on every side, and far enough to wrap 32-bit sums.
  for (auto off : {std::pair<int32_t, int32_t>{6, 0}, {-4, 0}, {0, 5}, {0, -3}, {INT32_MAX, 0}, {INT32_MIN, INT32_MIN}}) {
    f.layers[0].props = {prop_offsets(off.first, off.second)};
    r = load(f.build());
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.bytes(), std::vector<uint8_t>(6 * 5 * 4, 0));
  }
}

TEST_F(XcfPixels, OpacityScalesAlpha) {
  for (const Prop& opacity : {prop_u32(6, 128), prop_float(33, 0.5f)}) {
    File f = canvas(1, 1);
    f.layers.push_back(make_layer(1, 1, 1, {10, 20, 30, 200}, {opacity}));
    Loaded r = load(f.build());
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.at(0, 0), (Rgba{10, 20, 30, 100}));
  }
  // Half-opaque red over opaque blue, through alpha_over_pixel.
  File f = canvas(1, 1);
  f.layers.push_back(make_layer(1, 1, 0, {255, 0, 0}, {prop_u32(6, 128)}));
  f.layers.push_back(make_layer(1, 1, 0, {0, 0, 255}));
  Loaded r = load(f.build());
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.at(0, 0), (Rgba{128, 0, 127, 255}));
}

TEST_F(XcfPixels, HiddenAndZeroOpacityLayersAreNeverDecoded) {
  struct HideCase {
    const char* name;
    std::vector<Prop> props;
    bool loads;
  };
  const std::vector<HideCase> cases = {
      {"visible", {}, false},
      {"hidden", {prop_u32(8, 0)}, true},
      {"opacity 0", {prop_u32(6, 0)}, true},
      {"float opacity 0", {prop_float(33, 0.0f)}, true},
  };
  for (const HideCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A type-6 layer on top of a good one.
    File f = canvas(1, 1);
    Layer bad = make_layer(1, 1, 6, {1, 2, 3, 4}, c.props);
    f.layers.push_back(bad);
    f.layers.push_back(make_layer(1, 1, 0, {5, 6, 7}));
    {
      Loaded r = load(f.build());
      EXPECT_EQ(r.ok, c.loads);
      if (r.ok) EXPECT_EQ(r.at(0, 0), (Rgba{5, 6, 7, 255}));
    }
    EXPECT_EQ(leaked(), 0u);
  }
  // Compression 3 is refused only when a tile is decoded.
  File f = canvas(2, 2, 0);
  f.layers.push_back(make_layer(2, 2, 1, pattern(2, 2, 4, 3), {prop_u32(8, 0)}));
  f.layers.push_back(make_layer(1, 1, 0, {1, 1, 1}, {prop_u32(6, 0)}));
  std::vector<uint8_t> bytes = f.build();
  bytes[f.layer_list - 9] = 3;  // the compression property's byte, just before the end entry
  Loaded r = load(bytes);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.bytes(), std::vector<uint8_t>(2 * 2 * 4, 0));
  f.layers[1].props.clear();
  bytes = f.build();
  bytes[f.layer_list - 9] = 3;
  EXPECT_FALSE(load(bytes).ok);
}

struct Breakage {
  const char* name;
  std::function<void(File&, std::vector<uint8_t>&)> patch;
};

TEST_F(XcfPixels, BrokenPixelDataFails) {
  // One 70 x 65 RGBA layer, RLE, 4-byte offsets.
  const std::vector<Breakage> cases = {
      {"hierarchy bytes per pixel 3 for RGBA", [](File& f, auto& b) { put_be32(b, f.places[0].hierarchy + 8, 3); }},
      {"hierarchy width differs", [](File& f, auto& b) { put_be32(b, f.places[0].hierarchy, 71); }},
      {"hierarchy beyond the file", [](File& f, auto& b) { put_be32(b, f.places[0].hierarchy - 8, uint32_t(b.size() - 4)); }},
      {"level offset 0", [](File& f, auto& b) { put_be32(b, f.places[0].hierarchy + 12, 0); }},
      {"level height differs", [](File& f, auto& b) { put_be32(b, f.places[0].level + 4, 64); }},
      {"tile offset 0", [](File& f, auto& b) { put_be32(b, f.places[0].tile_offsets + 8, 0); }},
      {"tile offset at the file size", [](File& f, auto& b) { put_be32(b, f.places[0].tile_offsets + 4, uint32_t(b.size())); }},
      {"no terminator after the tile offsets", [](File& f, auto& b) { put_be32(b, f.places[0].tile_offsets + 16, 99); }},
      {"level offsets cut short", [](File& f, auto& b) { b.resize(f.places[0].tile_offsets + 10); }},
      {"layer type 6", [](File& f, auto& b) { put_be32(b, f.places[0].record + 8, 6); }},
      {"last RLE tile cut short", [](File& f, auto& b) { b.resize(f.places[0].tile_ends[3] - 1); }},
      {"RLE tile longer than its span",
       [](File& f, auto& b) { put_be32(b, f.places[0].tile_offsets + 4, uint32_t(f.places[0].tile_ends[0] - 3)); }},
  };
  for (const Breakage& c : cases) {
    SCOPED_TRACE(c.name);
    File f = canvas(70, 65);
    f.layers.push_back(make_layer(70, 65, 1, pattern(70, 65, 4, 5)));
    std::vector<uint8_t> bytes = f.build();
    ASSERT_TRUE(load(bytes).ok);
    c.patch(f, bytes);
    EXPECT_FALSE(load(bytes).ok);
    EXPECT_EQ(leaked(), 0u);
  }
}

TEST_F(XcfPixels, RawTileIsReadAtFullSizeWhateverTheNextOffset) {
  File f = canvas(70, 1, 0);
  f.layers.push_back(make_layer(70, 1, 2, pattern(70, 1, 1, 2)));
  std::vector<uint8_t> bytes = f.build();
  // The second tile now starts inside the first tile's 64 bytes.
  const size_t second = f.places[0].tiles[0] + 10;
  put_be32(bytes, f.places[0].tile_offsets + 4, uint32_t(second));
  Loaded r = load(bytes);
  ASSERT_TRUE(r.ok);
  for (uint32_t x = 0; x < 64; x++) EXPECT_EQ(r.at(x, 0)[0], f.layers[0].pixels[x]);
  for (uint32_t x = 64; x < 70; x++) EXPECT_EQ(r.at(x, 0)[0], bytes[second + x - 64]);
  // Raw data running past the end of the file fails.
  bytes = f.build();
  bytes.resize(bytes.size() - 1);
  EXPECT_FALSE(load(bytes).ok);
}

// A layer larger than the host will give: a 2048 x 2048 layer of one colour (16 MiB of pixels in
// a few KiB of RLE tiles) under an 8 MiB budget. Decoded on its own its pixel buffer is refused
// and the decode fails cleanly; composed onto a small canvas, tile by tile, it needs no such
// buffer.
TEST_F(XcfPixels, HugeLayerIsRefusedNotAllocated) {
  const uint32_t side = 2048;
  File f = canvas(64, 1, 1);
  std::vector<uint8_t> pixels(size_t(side) * side * 4);
  for (size_t i = 0; i < pixels.size(); i++) pixels[i] = uint8_t(0x40 + i % 4);
  f.layers.push_back(make_layer(side, side, 1, std::move(pixels)));
  const std::vector<uint8_t> bytes = f.build();
  ASSERT_LT(bytes.size(), 64u << 10);
  host().set_budget(8u << 20);

  bn::png::XcfImageInfo info;
  uint64_t pos = 0;
  ASSERT_TRUE(bn::png::xcf_parse_header(bytes.data(), bytes.size(), info, pos));
  bn::png::XcfLayerInfo layer;
  ASSERT_TRUE(bn::png::xcf_parse_layer(bytes.data(), bytes.size(), info, f.places[0].record, layer));
  {
    bn::vector<uint8_t> out;
    EXPECT_FALSE(bn::png::xcf_decode_layer_pixels(bytes.data(), bytes.size(), info, layer, out));
    EXPECT_GT(host().stats().refused, 0u);
  }
  EXPECT_EQ(leaked(), 0u);

  host().reset_peak();
  {
    Loaded r = load(bytes);
    ASSERT_TRUE(r.ok);
    for (uint32_t x = 0; x < 64; x++) EXPECT_EQ(r.at(x, 0), (Rgba{0x40, 0x41, 0x42, 0x43}));
  }
  EXPECT_LT(host().stats().peak_bytes, 1u << 20);
  EXPECT_EQ(leaked(), 0u);
}

struct RleCase {
  const char* name;
  std::vector<uint8_t> data;
  uint32_t pixels, bpp;
  bool ok;
  std::vector<uint8_t> out;
};

TEST_F(XcfPixels, RleOpcodes) {
  std::vector<uint8_t> long_run = {127, 0x01, 0x2C, 0x42};  // 300 copies
  std::vector<uint8_t> long_literal = {128, 0x00, 0x82};    // 130 literal bytes
  std::vector<uint8_t> literal_bytes;
  for (int i = 0; i < 130; i++) literal_bytes.push_back(uint8_t(i * 3));
  long_literal.insert(long_literal.end(), literal_bytes.begin(), literal_bytes.end());
  const std::vector<RleCase> cases = {
      {"short run", {2, 0x55}, 3, 1, true, {0x55, 0x55, 0x55}},
      {"run of 127", {126, 7}, 127, 1, true, std::vector<uint8_t>(127, 7)},
      {"long run", long_run, 300, 1, true, std::vector<uint8_t>(300, 0x42)},
      {"long literal", long_literal, 130, 1, true, literal_bytes},
      {"short literal", {0xFD, 1, 2, 3}, 3, 1, true, {1, 2, 3}},
      {"literal 255 is one byte", {0xFF, 9, 0xFF, 8}, 2, 1, true, {9, 8}},
      {"literal of 127 (opcode 129)", [] {
         std::vector<uint8_t> d = {129};
         for (int i = 0; i < 127; i++) d.push_back(uint8_t(i));
         return d;
       }(), 127, 1, true, [] {
         std::vector<uint8_t> o;
         for (int i = 0; i < 127; i++) o.push_back(uint8_t(i));
         return o;
       }()},
      {"channels in turn, interleaved out", {1, 0x11, 1, 0x22}, 2, 2, true, {0x11, 0x22, 0x11, 0x22}},
      {"a run may not cross channels", {3, 0x11}, 2, 2, false, {}},
      {"extra bytes after the last channel", {1, 0x11, 1, 0x22, 9, 9, 9}, 2, 2, true, {0x11, 0x22, 0x11, 0x22}},
      {"long run count 0", {127, 0, 0, 5}, 1, 1, false, {}},
      {"long literal count 0", {128, 0, 0}, 1, 1, false, {}},
      {"run longer than the pixels left", {3, 5}, 3, 1, false, {}},
      {"long run longer than the pixels left", {127, 0, 4, 5}, 3, 1, false, {}},
      {"literal longer than the pixels left", {0xFC, 1, 2, 3, 4}, 3, 1, false, {}},
      {"long literal longer than the pixels left", {128, 0, 4, 1, 2, 3, 4}, 3, 1, false, {}},
      {"run without its value", {2}, 3, 1, false, {}},
      {"long run without its value", {127, 0, 3}, 3, 1, false, {}},
      {"long literal count cut", {128, 0}, 1, 1, false, {}},
      {"literal cut short", {0xFD, 1, 2}, 3, 1, false, {}},
      {"long literal cut short", {128, 0, 3, 1, 2}, 3, 1, false, {}},
      {"data ends inside a channel", {1, 0x11}, 2, 2, false, {}},
      {"empty data", {}, 1, 1, false, {}},
      {"no pixels", {}, 0, 4, true, {}},
      {"no channels", {}, 5, 0, true, {}},
  };
  for (const RleCase& c : cases) {
    SCOPED_TRACE(c.name);
    bn::vector<uint8_t> out;
    EXPECT_EQ(bn::png::xcf_decode_rle_tile(c.data.data(), c.data.size(), c.pixels, c.bpp, out), c.ok);
    if (c.ok) {
      EXPECT_EQ(out.size(), size_t(c.pixels) * c.bpp);
      EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.end()), c.out);
    }
  }
}

// The builder's encoder and the decoder agree on whole tiles of every channel count.
TEST_F(XcfPixels, RleRoundTripOfFullTiles) {
  for (uint32_t bpp = 1; bpp <= 4; bpp++) {
    const std::vector<uint8_t> tile = pattern(64, 64, bpp, bpp);
    const std::vector<uint8_t> rle = rle_encode_tile(tile, 4096, bpp);
    bn::vector<uint8_t> out;
    ASSERT_TRUE(bn::png::xcf_decode_rle_tile(rle.data(), rle.size(), 4096, bpp, out));
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.end()), tile);
  }
}

#ifdef BN_HAVE_ZLIB
TEST_F(XcfPixels, ZlibTiles) {
  // Two layers of two tiles each, and channel-like data after the last tile of each level.
  File f = canvas(100, 3, 2);
  f.layers.push_back(make_layer(100, 3, 1, pattern(100, 3, 4, 7), {prop_offsets(0, 0)}));
  f.layers.push_back(make_layer(100, 3, 0, pattern(100, 3, 3, 8), {prop_u32(8, 0)}));
  f.trailer = {0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8};
  std::vector<uint8_t> bytes = f.build();
  Loaded r = load(bytes);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.bytes(), f.layers[0].pixels);
  r = Loaded();
  // The first layer's last tile is followed by the second layer's record.
  ASSERT_LT(f.places[0].tile_ends[1], f.places[1].record + 1);

  const std::vector<Breakage> cases = {
      {"last stream cut", [](File& f, auto& b) { b.resize(f.places[0].tile_ends[1] - 3); }},
      {"last stream's trailer wrong", [](File& f, auto& b) { b[f.places[0].tile_ends[1] - 1] ^= 1; }},
      {"first stream's trailer wrong", [](File& f, auto& b) { b[f.places[0].tile_ends[0] - 1] ^= 1; }},
      {"a byte between the first stream and the next tile",
       [](File& f, auto& b) {
         b.insert(b.begin() + f.places[0].tile_ends[0], 0);
         put_be32(b, f.places[0].tile_offsets + 4, uint32_t(f.places[0].tiles[1] + 1));
       }},
      {"first stream bounded too early",
       [](File& f, auto& b) { put_be32(b, f.places[0].tile_offsets + 4, uint32_t(f.places[0].tiles[1] - 1)); }},
  };
  for (const Breakage& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> broken = bytes;
    c.patch(f, broken);
    EXPECT_FALSE(load(broken).ok);
    EXPECT_EQ(leaked(), 0u);
  }

  // A stream that inflates to more or less than its tile fails, first or last.
  for (int extra : {-1, 1}) {
    for (int which : {0, 1}) {
      SCOPED_TRACE(testing::Message() << "extra " << extra << " tile " << which);
      File g = canvas(100, 3, 2);
      g.layers.push_back(make_layer(100, 3, 1, pattern(100, 3, 4, 7)));
      std::vector<uint8_t> b = g.build();
      const size_t tw = which == 0 ? 64 : 36;
      std::vector<uint8_t> raw(tw * 3 * 4 + extra, 0x5A);
      const std::vector<uint8_t> z = zlib_compress(raw);
      std::vector<uint8_t> rebuilt(b.begin(), b.begin() + g.places[0].tiles[which]);
      rebuilt.insert(rebuilt.end(), z.begin(), z.end());
      if (which == 0) {
        put_be32(rebuilt, g.places[0].tile_offsets + 4, uint32_t(rebuilt.size()));
        rebuilt.insert(rebuilt.end(), b.begin() + g.places[0].tiles[1], b.end());
      }
      EXPECT_FALSE(load(rebuilt).ok);
      EXPECT_EQ(leaked(), 0u);
    }
  }
}
#endif

}  // namespace
