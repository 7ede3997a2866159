// Why an XCF file is refused: one small broken file per rule, each built from a valid one and
// checked for the reason bn_last_refusal() gives and the byte it names.
#include <functional>
#include <string>

#include "codec/image.h"
#include "codec/readers.h"
#include "codec/refusal.h"
#include "tests/codec/xcf/xcf_builder.h"
#include "tests/codec/xcf/xcf_test_fixture.h"

namespace {

using namespace xcftest;
using XcfRefusal = XcfTest;
using Bytes = std::vector<uint8_t>;

const uint64_t kNone = bn::png::kNoOffset;

// A 2 x 2 canvas with one 2 x 2 RGBA layer, RLE tiles, 4-byte offsets, no precision field.
File small_file(int compression = 1) {
  File f = canvas(2, 2, compression);
  Layer L;
  L.width = 2;
  L.height = 2;
  L.type = 1;
  L.pixels = {1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 255, 10, 11, 12, 200};
  f.layers.push_back(L);
  return f;
}

// Replaces the data of the layer's only tile, the last thing in the file, by tile.
void set_tile(const File& f, Bytes& b, const Bytes& tile) {
  b.resize(f.places[0].tiles[0]);
  b.insert(b.end(), tile.begin(), tile.end());
}

struct Row {
  const char* name;
  std::function<void(File&)> edit;                       // before building
  std::function<void(File&, Bytes&)> patch;              // after building
  const char* reason;                                    // exact text
  std::function<uint64_t(const File&, const Bytes&)> at;  // the byte named; nullptr: none
  int compression = 1;
};

// A refusal of the Inflater names its own rule ("zlib: ..."); without one the tile's is given.
bool zlib_reason(const std::string& reason) {
  return reason.rfind("zlib: ", 0) == 0 || reason == "zlib tile does not inflate";
}

// reason nullptr: any of the zlib reasons.
void expect_refused(const Bytes& bytes, const char* reason, uint64_t at) {
  if (reason != nullptr) return bntest::expect_refusal(bytes, "xcf", reason, at);
  const bn::png::Refusal* r = bntest::refusal_of(bytes, "xcf");
  if (r == nullptr) return;
  EXPECT_TRUE(zlib_reason(r->reason)) << r->reason;
  EXPECT_EQ(r->offset, at);
}

TEST_F(XcfRefusal, EachRuleNamesItsReasonAndByte) {
  auto at = [](uint64_t v) { return [v](const File&, const Bytes&) { return v; }; };
  auto record = [](uint64_t plus) { return [plus](const File& f, const Bytes&) { return f.places[0].record + plus; }; };
  auto hierarchy = [](int64_t plus) {  // fields before the hierarchy too
    return [plus](const File& f, const Bytes&) { return uint64_t(int64_t(f.places[0].hierarchy) + plus); };
  };
  auto tile_table = [](uint64_t plus) {
    return [plus](const File& f, const Bytes&) { return f.places[0].tile_offsets + plus; };
  };
  auto tile = [](const File& f, const Bytes&) { return uint64_t(f.places[0].tiles[0]); };
  auto layer_list = [](const File& f, const Bytes&) { return uint64_t(f.layer_list); };
  auto near_end = [](const File&, const Bytes& b) { return uint64_t(b.size() - 4); };
  const Bytes valid_rle = {3, 1, 3, 2, 3, 3, 3, 255};  // each channel one run of 4

  const std::vector<Row> rows = {
      {"29 bytes", nullptr, [](File&, Bytes& b) { b.resize(29); }, "header past the end", at(0)},
      {"letter in the version", [](File& f) { f.version = "v0a3"; }, nullptr, "version not supported", at(9)},
      {"byte 13 not 0", nullptr, [](File&, Bytes& b) { b[13] = 1; }, "version not supported", at(9)},
      {"width 0", nullptr, [](File&, Bytes& b) { put_be32(b, 14, 0); }, "canvas size zero", at(14)},
      {"base type 3", [](File& f) { f.base_type = 3; }, nullptr, "base type not supported", at(22)},
      {"canvas of 2^64 pixels",
       nullptr, [](File&, Bytes& b) { put_be32(b, 14, 0xFFFFFFFFu); put_be32(b, 18, 0xFFFFFFFFu); },
       "canvas too large", at(14)},
      {"property list cut in an entry", nullptr, [](File&, Bytes& b) { b.resize(30); },
       "property list past the end", at(30)},
      {"image property longer than the file", nullptr, [](File&, Bytes& b) { put_be32(b, 30, 0xFFFFFFF0u); },
       "property length past the end", at(26)},
      {"image end entry of length 4", [](File& f) { f.image_end_length = 4; }, nullptr,
       "property list end with a nonzero length", [](const File& f, const Bytes&) { return uint64_t(f.layer_list - 8); }},
      {"layer list cut short", nullptr, [](File& f, Bytes& b) { b.resize(f.layer_list + 2); },
       "layer list past the end", layer_list},
      {"no layers", [](File& f) { f.layers.clear(); }, nullptr, "no layers", layer_list},
      {"layer offset at the file size", nullptr,
       [](File& f, Bytes& b) { put_be32(b, f.layer_list, uint32_t(b.size())); }, "layer offset past the end",
       layer_list},
      {"layer record cut short", nullptr, [](File& f, Bytes& b) { b.resize(f.places[0].record + 6); },
       "layer record past the end", record(4)},
      {"layer name past the end", nullptr, [](File& f, Bytes& b) { put_be32(b, f.places[0].record + 12, 0x7FFFFFFF); },
       "layer name past the end", record(12)},
      {"layer property longer than the file", [](File& f) { f.layers[0].props.push_back(prop_u32(6, 200)); },
       [](File& f, Bytes& b) { put_be32(b, f.places[0].record + 16 + 5 + 4, 0xFFFFFF00u); },
       "property length past the end", record(16 + 5)},
      {"layer end entry of length 4", [](File& f) { f.layers[0].end_length = 4; }, nullptr,
       "property list end with a nonzero length", hierarchy(-16)},
      {"mask offset missing", nullptr, [](File& f, Bytes& b) { b.resize(f.places[0].hierarchy - 4); },
       "layer record past the end", hierarchy(-4)},
      {"layer width 0", nullptr, [](File& f, Bytes& b) { put_be32(b, f.places[0].record, 0); },
       "layer size zero", record(0)},
      {"hierarchy offset 0", nullptr, [](File& f, Bytes& b) { put_be32(b, f.places[0].hierarchy - 8, 0); },
       "hierarchy offset zero", hierarchy(-8)},
      {"layer type 6", nullptr, [](File& f, Bytes& b) { put_be32(b, f.places[0].record + 8, 6); },
       "layer type not supported", record(0)},
      {"hierarchy past the end", nullptr,
       [](File& f, Bytes& b) { put_be32(b, f.places[0].hierarchy - 8, uint32_t(b.size() - 4)); },
       "hierarchy past the end", near_end},
      {"hierarchy height differs", nullptr, [](File& f, Bytes& b) { put_be32(b, f.places[0].hierarchy + 4, 3); },
       "hierarchy size differs from the layer", hierarchy(0)},
      {"hierarchy with 3 bytes per pixel for RGBA", [](File& f) { f.layers[0].hierarchy_bpp = 3; }, nullptr,
       "hierarchy bytes per pixel differ from the layer type", hierarchy(8)},
      {"level offset 0", nullptr, [](File& f, Bytes& b) { put_be32(b, f.places[0].hierarchy + 12, 0); },
       "level offset zero", hierarchy(12)},
      {"level past the end", nullptr,
       [](File& f, Bytes& b) { put_be32(b, f.places[0].hierarchy + 12, uint32_t(b.size() - 4)); },
       "level past the end", near_end},
      {"level width differs", nullptr, [](File& f, Bytes& b) { put_be32(b, f.places[0].level, 3); },
       "level size differs from the layer", [](const File& f, const Bytes&) { return uint64_t(f.places[0].level); }},
      {"tile table cut short", nullptr, [](File& f, Bytes& b) { b.resize(f.places[0].tile_offsets + 6); },
       "tile table past the end", tile_table(0)},
      {"no zero after the tile offsets", nullptr, [](File& f, Bytes& b) { put_be32(b, f.places[0].tile_offsets + 4, 5); },
       "tile table not ended by a zero offset", tile_table(4)},
      {"tile offset 0", nullptr, [](File& f, Bytes& b) { put_be32(b, f.places[0].tile_offsets, 0); },
       "tile offset zero", tile_table(0)},
      {"tile offset at the file size", nullptr,
       [](File& f, Bytes& b) { put_be32(b, f.places[0].tile_offsets, uint32_t(b.size())); },
       "tile offset past the end", tile_table(0)},
      {"raw tile one byte short", nullptr, [](File&, Bytes& b) { b.pop_back(); }, "tile data past the end", tile, 0},
      {"RLE tile shorter than its channels' least", nullptr,
       [&](File& f, Bytes& b) { set_tile(f, b, Bytes(valid_rle.begin(), valid_rle.begin() + 7)); },
       "RLE tile cut short", tile},
      {"RLE literal cut short", nullptr,
       [](File& f, Bytes& b) { set_tile(f, b, {3, 1, 3, 2, 3, 3, 128, 0, 4, 9, 9}); }, "RLE tile cut short", tile},
      {"RLE run of 11 in a channel of 4", nullptr, [](File& f, Bytes& b) { set_tile(f, b, {10, 5, 0, 0, 0, 0, 0, 0}); },
       "RLE run past the channel", tile},
      {"RLE long run of 0", nullptr, [](File& f, Bytes& b) { set_tile(f, b, {127, 0, 0, 5, 0, 0, 0, 0}); },
       "RLE run of zero length", tile},
      {"compression 3", nullptr, nullptr, "compression not supported", tile, 3},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    File f = small_file(row.compression);
    if (row.edit) row.edit(f);
    Bytes bytes = f.build();
    if (row.patch) row.patch(f, bytes);
    expect_refused(bytes, row.reason, row.at ? row.at(f, bytes) : kNone);
    EXPECT_EQ(leaked(), 0u);
  }
}

TEST_F(XcfRefusal, PrecisionsNameTheirSampleKind) {
  struct Precision {
    const char* version;
    uint32_t code;
    const char* reason;
  };
  const std::vector<Precision> rows = {
      {"v004", 1, "precision 16-bit not supported"},  {"v004", 3, "precision half not supported"},
      {"v004", 200, "precision unknown"},             {"v005", 400, "precision half not supported"},
      {"v006", 550, "precision float not supported"}, {"v007", 250, "precision 16-bit not supported"},
      {"v012", 350, "precision 32-bit not supported"}, {"v012", 500, "precision half not supported"},
      {"v012", 650, "precision float not supported"}, {"v012", 700, "precision double not supported"},
      {"v012", 175, "precision not supported"},       {"v012", 400, "precision unknown"},
      {"v012", 12345, "precision unknown"},
  };
  for (const Precision& row : rows) {
    SCOPED_TRACE(std::string(row.version) + " precision " + std::to_string(row.code));
    File f = small_file();
    f.version = row.version;
    f.precision = row.code;
    expect_refused(f.build(), row.reason, 26);
  }
}

TEST_F(XcfRefusal, GimpFilesOfWiderSamples) {
  const struct {
    const char* file;
    const char* reason;
  } rows[] = {
      {"rgb-u16.xcf", "precision 16-bit not supported"},  // v012, precision 250
      {"rgb-float.xcf", "precision float not supported"},  // v012, precision 600
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.file);
    const auto bytes = bntest::read_file(bntest::data_dir() + "/xcf/" + row.file);
    ASSERT_TRUE(bytes.has_value());
    expect_refused(*bytes, row.reason, 26);
  }
}

TEST_F(XcfRefusal, ZlibTiles) {
  if (zlib_compress({1}).empty()) GTEST_SKIP() << "zlib is not linked";
  File f = small_file(2);
  Bytes bytes = f.build();
  // A sound stream of 3 bytes for a tile of 16.
  set_tile(f, bytes, zlib_compress({1, 2, 3}));
  expect_refused(bytes, "zlib tile inflates to the wrong size", f.places[0].tiles[0]);
  // A sound stream of 40 bytes for a tile of 16: the Inflater stops at the tile's size.
  bytes = f.build();
  set_tile(f, bytes, zlib_compress(Bytes(40, 7)));
  expect_refused(bytes, "zlib tile inflates to the wrong size", f.places[0].tiles[0]);
  // A damaged Adler-32.
  bytes = f.build();
  bytes.back() ^= 1;
  expect_refused(bytes, nullptr, f.places[0].tiles[0]);
  EXPECT_EQ(leaked(), 0u);
}

TEST_F(XcfRefusal, LayersReadingTheSameBytesAgainExceedTheFile) {
  // One 64 x 64 raw tile of 16 KiB listed ten times: far beyond the slack a file may reread.
  File f = canvas(64, 64, 0);
  Layer L;
  L.width = 64;
  L.height = 64;
  L.type = 1;
  f.layers.push_back(L);
  f.list.assign(10, 0);
  const Bytes bytes = f.build();
  expect_refused(bytes, "layer data exceeds what the file can hold", f.places[0].tiles[0]);
}

TEST_F(XcfRefusal, CanvasRefusedByTheHost) {
  File f = small_file();
  f.width = 4096;
  f.height = 4096;
  const Bytes bytes = f.build();
  host().set_budget(1 << 20);
  expect_refused(bytes, "allocation refused", kNone);
  EXPECT_EQ(bn_last_refusal()->bytes, 4096u * 4096u * 4u);
}

TEST_F(XcfRefusal, ASuccessfulLoadClearsTheReason) {
  File f = small_file();
  Bytes bytes = f.build();
  Bytes broken = bytes;
  broken[13] = 1;
  expect_refused(broken, "version not supported", 9);
  bn::png::Image image;
  ASSERT_TRUE(bn::png::load_memory(bytes.data(), bytes.size(), image));
  EXPECT_EQ(bn_last_refusal(), nullptr);
}

}  // namespace
