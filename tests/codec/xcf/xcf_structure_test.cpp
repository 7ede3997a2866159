// Header, property lists, offsets and layer records, on small built files.
#include <cmath>
#include <functional>
#include <limits>

#include "codec/image.h"
#include "codec/readers.h"
#include "codec/xcf/xcf_structure.h"
#include "tests/codec/xcf/xcf_test_fixture.h"
#include "tests/codec/xcf/xcf_builder.h"

namespace {

using namespace xcftest;
using XcfStructure = XcfTest;

// A 2 x 2 canvas with one opaque 2 x 2 RGBA layer.
File small_file() {
  File f;
  f.width = 2;
  f.height = 2;
  Layer L;
  L.width = 2;
  L.height = 2;
  L.type = 1;
  L.pixels = {1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 255, 10, 11, 12, 255};
  f.layers.push_back(L);
  return f;
}

bool load(const std::vector<uint8_t>& bytes) {
  bn::png::Image image;
  const bool ok = bn::png::load_memory(bytes.data(), bytes.size(), image);
  if (!ok) {
    EXPECT_EQ(image.width, 0u);
    EXPECT_EQ(image.height, 0u);
    EXPECT_EQ(image.pixels.data(), nullptr);
  } else {
    EXPECT_EQ(image.pixels.size(), size_t(image.width) * image.height * 4);
  }
  return ok;
}

struct Case {
  const char* name;
  std::function<void(File&)> edit;                      // before building
  std::function<void(File&, std::vector<uint8_t>&)> patch;  // after building
  bool loads;
};

TEST_F(XcfStructure, HeaderAndListRules) {
  auto version = [](const char* v) { return [v](File& f) { f.version = v; }; };
  auto v4_precision = [](uint32_t p) {
    return [p](File& f) {
      f.version = "v004";
      f.precision = p;
    };
  };
  const std::vector<Case> cases = {
      {"version file", version("file"), nullptr, true},
      {"version 3", version("v003"), nullptr, true},
      {"version 10", version("v010"), nullptr, true},
      {"version 11 (8-byte offsets)", version("v011"), nullptr, true},
      {"version 999", version("v999"), nullptr, true},
      {"version 10 with 8-byte offsets", [](File& f) { f.version = "v010"; f.pointer_size = 8; }, nullptr, false},
      {"version 11 with 4-byte offsets", [](File& f) { f.version = "v011"; f.pointer_size = 4; }, nullptr, false},
      {"letter among the digits", version("v0a3"), nullptr, false},
      {"other letter than v", version("w003"), nullptr, false},
      {"upper-case FILE", version("FILE"), nullptr, false},
      {"byte 13 not 0", nullptr, [](File&, std::vector<uint8_t>& b) { b[13] = 1; }, false},
      {"precision 0", v4_precision(0), nullptr, true},
      {"precision 100", v4_precision(100), nullptr, true},
      {"precision 150", v4_precision(150), nullptr, true},
      {"precision 200 (16-bit linear)", v4_precision(200), nullptr, false},
      {"precision 1 (16-bit, version 4)", v4_precision(1), nullptr, false},
      {"precision 600 (float)", v4_precision(600), nullptr, false},
      {"base type grey with RGB layers", [](File& f) { f.base_type = 1; }, nullptr, true},
      {"base type indexed with RGB layers", [](File& f) { f.base_type = 2; }, nullptr, true},
      {"base type 3", [](File& f) { f.base_type = 3; }, nullptr, false},
      {"width 0", nullptr, [](File&, std::vector<uint8_t>& b) { put_be32(b, 14, 0); }, false},
      {"height 0", nullptr, [](File&, std::vector<uint8_t>& b) { put_be32(b, 18, 0); }, false},
      {"unknown image property skipped",
       [](File& f) { f.image_props.push_back(Prop{99, {1, 2, 3}}); }, nullptr, true},
      {"image end entry of length 4", [](File& f) { f.image_end_length = 4; }, nullptr, false},
      {"image property running past the end",
       nullptr, [](File&, std::vector<uint8_t>& b) { put_be32(b, 30, 0xFFFFFFF0u); }, false},
      {"29 bytes", nullptr, [](File&, std::vector<uint8_t>& b) { b.resize(29); }, false},
      {"property list cut at 30 bytes", nullptr, [](File&, std::vector<uint8_t>& b) { b.resize(30); }, false},
      {"property list cut inside the end entry",
       nullptr, [](File& f, std::vector<uint8_t>& b) { b.resize(f.layer_list - 2); }, false},
      {"layer list cut short",
       nullptr, [](File& f, std::vector<uint8_t>& b) { b.resize(f.layer_list + 2); }, false},
      {"empty layer list", [](File& f) { f.layers.clear(); }, nullptr, false},
      {"layer offset at the file size",
       nullptr, [](File& f, std::vector<uint8_t>& b) { put_be32(b, f.layer_list, uint32_t(b.size())); }, false},
      {"layer width 0", [](File& f) { f.layers[0].width = 0; f.layers[0].pixels.clear(); }, nullptr, false},
      {"invisible layer of width 0",
       [](File& f) {
         f.layers[0].width = 0;
         f.layers[0].props.push_back(prop_u32(8, 0));
       },
       nullptr, false},
      {"layer name running past the end",
       nullptr, [](File& f, std::vector<uint8_t>& b) { put_be32(b, f.places[0].record + 12, 0x7FFFFFFF); }, false},
      {"layer end entry of length 4", [](File& f) { f.layers[0].end_length = 4; }, nullptr, false},
      {"layer property running past the end",
       [](File& f) { f.layers[0].props.push_back(prop_u32(6, 200)); },
       [](File& f, std::vector<uint8_t>& b) { put_be32(b, f.places[0].record + 16 + 5 + 4, 0xFFFFFF00u); }, false},
      {"hierarchy offset 0",
       nullptr, [](File& f, std::vector<uint8_t>& b) { put_be32(b, f.places[0].hierarchy - 8, 0); }, false},
      {"mask offset missing",
       nullptr, [](File& f, std::vector<uint8_t>& b) { b.resize(f.places[0].hierarchy - 4); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    File f = small_file();
    if (c.edit) c.edit(f);
    std::vector<uint8_t> bytes = f.build();
    if (c.patch) c.patch(f, bytes);
    EXPECT_EQ(load(bytes), c.loads);
    EXPECT_EQ(leaked(), 0u);
  }
}

TEST_F(XcfStructure, EightByteOffsetsReachTheLayers) {
  File f = small_file();
  f.version = "v011";
  const std::vector<uint8_t> bytes = f.build();
  bn::png::XcfImageInfo info;
  uint64_t pos = 0;
  ASSERT_TRUE(bn::png::xcf_parse_header(bytes.data(), bytes.size(), info, pos));
  EXPECT_EQ(info.version, 11u);
  EXPECT_EQ(info.pointer_size, 8u);
  EXPECT_EQ(pos, f.layer_list);
  uint64_t first = 0;
  ASSERT_TRUE(bn::png::xcf_take_pointer(bytes.data(), bytes.size(), pos, 8, first));
  EXPECT_EQ(first, f.places[0].record);
  EXPECT_EQ(pos, f.layer_list + 8);
}

TEST_F(XcfStructure, TakePointerLeavesPositionAloneWhenShort) {
  const uint8_t bytes[7] = {0, 0, 0, 9, 0, 0, 0};
  uint64_t pos = 0, out = 77;
  EXPECT_FALSE(bn::png::xcf_take_pointer(bytes, 7, pos, 8, out));
  EXPECT_EQ(pos, 0u);
  EXPECT_EQ(out, 77u);
  EXPECT_TRUE(bn::png::xcf_take_pointer(bytes, 7, pos, 4, out));
  EXPECT_EQ(out, 9u);
  EXPECT_EQ(pos, 4u);
  EXPECT_FALSE(bn::png::xcf_take_pointer(bytes, 7, pos, 4, out));
  EXPECT_EQ(pos, 4u);
}

TEST_F(XcfStructure, ColormapAndCompressionProperties) {
  const std::vector<uint8_t> two = {10, 20, 30, 40, 50, 60};
  std::vector<uint8_t> full(256 * 3, 7);
  std::vector<uint8_t> too_many(257 * 3, 9);
  Prop short_map = prop_colormap(two);
  short_map.payload.pop_back();  // 3n + 4 - 1 bytes
  struct MapCase {
    const char* name;
    std::vector<Prop> props;
    std::vector<uint8_t> colormap;
    uint32_t compression;
  };
  const std::vector<MapCase> cases = {
      {"two entries", {prop_colormap(two)}, two, 1},
      {"256 entries", {prop_colormap(full)}, full, 1},
      {"257 entries skipped", {prop_colormap(too_many)}, {}, 1},
      {"short payload skipped", {short_map}, {}, 1},
      {"later unusable map keeps the earlier", {prop_colormap(two), prop_colormap(too_many)}, two, 1},
      {"last usable map wins", {prop_colormap(full), prop_colormap(two)}, two, 1},
      {"zero entries", {prop_colormap({})}, {}, 1},
      {"colormap id with 3 bytes skipped", {Prop{1, {0, 0, 0}}}, {}, 1},
      {"empty compression skipped, then the file's own", {Prop{17, {}}}, {}, 1},
      {"compression set twice: the last wins", {Prop{17, {2, 9, 9}}}, {}, 1},
  };
  for (const MapCase& c : cases) {
    SCOPED_TRACE(c.name);
    File f = small_file();
    f.image_props = c.props;
    const std::vector<uint8_t> bytes = f.build();
    bn::png::XcfImageInfo info;
    uint64_t pos = 0;
    ASSERT_TRUE(bn::png::xcf_parse_header(bytes.data(), bytes.size(), info, pos));
    EXPECT_EQ(std::vector<uint8_t>(info.colormap.begin(), info.colormap.end()), c.colormap);
    EXPECT_EQ(info.compression, c.compression);
  }
  // Without a compression property the tiles count as raw.
  File f = small_file();
  f.compression = -1;
  f.image_props = {Prop{17, {}}};
  std::vector<uint8_t> bytes = f.build();
  bn::png::XcfImageInfo info;
  uint64_t pos = 0;
  ASSERT_TRUE(bn::png::xcf_parse_header(bytes.data(), bytes.size(), info, pos));
  EXPECT_EQ(info.compression, 0u);
  f.compression = 0;
  f.image_props = {Prop{17, {2}}};
  bytes = f.build();
  ASSERT_TRUE(bn::png::xcf_parse_header(bytes.data(), bytes.size(), info, pos));
  EXPECT_EQ(info.compression, 0u);
}

TEST_F(XcfStructure, LayerProperties) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct LayerCase {
    const char* name;
    std::vector<Prop> props;
    uint32_t opacity;
    bool visible;
    int32_t x, y;
  };
  const std::vector<LayerCase> cases = {
      {"defaults", {}, 255, true, 0, 0},
      {"opacity 77", {prop_u32(6, 77)}, 77, true, 0, 0},
      {"opacity 1000 capped", {prop_u32(6, 1000)}, 255, true, 0, 0},
      {"opacity with a short payload skipped", {Prop{6, {0, 9}}}, 255, true, 0, 0},
      {"float 0.5", {prop_float(33, 0.5f)}, 128, true, 0, 0},
      {"float 2.0", {prop_float(33, 2.0f)}, 255, true, 0, 0},
      {"float 1.0", {prop_float(33, 1.0f)}, 255, true, 0, 0},
      {"float -1.0", {prop_float(33, -1.0f)}, 0, true, 0, 0},
      {"float NaN", {prop_float(33, nan)}, 0, true, 0, 0},
      {"float 0.001 rounds to 0", {prop_float(33, 0.001f)}, 0, true, 0, 0},
      {"float 0.7", {prop_float(33, 0.7f)}, 179, true, 0, 0},
      {"integer then float: float wins", {prop_u32(6, 10), prop_float(33, 0.5f)}, 128, true, 0, 0},
      {"float then integer: integer wins", {prop_float(33, 0.5f), prop_u32(6, 10)}, 10, true, 0, 0},
      {"hidden", {prop_u32(8, 0)}, 255, false, 0, 0},
      {"visible 5", {prop_u32(8, 5)}, 255, true, 0, 0},
      {"offsets", {prop_offsets(-3, 7)}, 255, true, -3, 7},
      {"offsets with a short payload skipped", {Prop{15, {0, 0, 0, 1}}}, 255, true, 0, 0},
      {"unknown id skipped", {Prop{7, {0, 0, 0, 3}}, Prop{1000, {}}}, 255, true, 0, 0},
  };
  for (const LayerCase& c : cases) {
    SCOPED_TRACE(c.name);
    File f = small_file();
    f.layers[0].props = c.props;
    const std::vector<uint8_t> bytes = f.build();
    bn::png::XcfImageInfo info;
    uint64_t pos = 0;
    ASSERT_TRUE(bn::png::xcf_parse_header(bytes.data(), bytes.size(), info, pos));
    bn::png::XcfLayerInfo layer;
    ASSERT_TRUE(bn::png::xcf_parse_layer(bytes.data(), bytes.size(), info, f.places[0].record, layer));
    EXPECT_EQ(layer.width, 2u);
    EXPECT_EQ(layer.height, 2u);
    EXPECT_EQ(layer.type, 1u);
    EXPECT_EQ(layer.opacity, c.opacity);
    EXPECT_EQ(layer.visible, c.visible);
    EXPECT_EQ(layer.offset_x, c.x);
    EXPECT_EQ(layer.offset_y, c.y);
    EXPECT_EQ(layer.hierarchy, f.places[0].hierarchy);
  }
}

// A few bytes may claim a huge canvas; the refusal of its storage is a failed load, not a halt.
TEST_F(XcfStructure, HugeCanvasIsRefusedNotAllocated) {
  File f = small_file();
  f.width = 0x40000000;
  f.height = 0x40000;  // 2^48 pixels
  host().set_budget(64u << 20);
  EXPECT_FALSE(load(f.build()));
  EXPECT_EQ(leaked(), 0u);
  f.width = 60000;
  f.height = 60000;  // 14 GB of canvas
  EXPECT_FALSE(load(f.build()));
  EXPECT_EQ(leaked(), 0u);
  EXPECT_GT(host().stats().refused, 0u);
  // 2^62 pixels is refused before the canvas is sized.
  host().reset();
  f.width = 0x80000000u;
  f.height = 0x80000000u;
  EXPECT_FALSE(load(f.build()));
  EXPECT_LT(host().stats().largest_request, 1ull << 32);
}

}  // namespace
