// The checks made before the canvas is sized (xcf_layers_backed): at their boundaries, data
// that can fill a tile passes and one byte less is refused, and a file may make the reader
// read its bytes again up to kXcfRereadSlack and no further.
#include <functional>

#include "codec/image.h"
#include "codec/xcf/xcf_structure.h"
#include "tests/codec/xcf/xcf_builder.h"
#include "tests/codec/xcf/xcf_test_fixture.h"

namespace {

using namespace xcftest;
using XcfBounds = XcfTest;

Layer solid(uint32_t w, uint32_t h, uint32_t type) {
  Layer L;
  L.width = w;
  L.height = h;
  L.type = type;
  L.pixels.assign(size_t(w) * h * bytes_per_pixel(type), 0x5A);
  return L;
}

File file_of(Layer L, int compression) {
  File f = canvas(L.width, L.height, compression);
  f.layers.push_back(std::move(L));
  return f;
}

bool backed(const std::vector<uint8_t>& b) {
  bn::png::XcfImageInfo info;
  uint64_t pos = 0;
  if (!bn::png::xcf_parse_header(b.data(), b.size(), info, pos)) return false;
  bn::vector<uint64_t> offsets;
  uint64_t o = 0;
  while (bn::png::xcf_take_pointer(b.data(), b.size(), pos, info.pointer_size, o) && o != 0) offsets.push_back(o);
  return bn::png::xcf_layers_backed(b.data(), b.size(), info, offsets);
}

bool loads(const std::vector<uint8_t>& b) {
  bn::png::Image image;
  return bn::png::load_memory(b.data(), b.size(), image);
}

struct FillCase {
  const char* name;
  File file;
  size_t least;  // the fewest bytes of tile 0 that can fill it
  bool last;     // tile 0 is the level's last tile (its span runs to the end of the file)
};

// Tile 0 given exactly its least data is backed, one byte less is not: its span is cut at the
// end of the file (last tile) or by moving the next tile's offset (a middle tile of three, whose
// own data is then not looked at: only the last tile's zlib stream is decoded here).
TEST_F(XcfBounds, TileDataAtTheFillBoundary) {
  std::vector<FillCase> cases = {
      {"RLE, 64 x 64 grey: one long run", file_of(solid(64, 64, 2), 1), 4, true},
      {"RLE, 1 x 1 RGBA: a short run a channel", file_of(solid(1, 1, 1), 1), 8, true},
      {"RLE, 64 x 64 RGBA before another tile", file_of(solid(192, 64, 1), 1), 16, false},
      {"raw, 64 x 64 grey", file_of(solid(64, 64, 2), 0), 64 * 64, true},
      // 16384 bytes need 16 deflate bytes at 1032 a byte, and the zlib frame 6 more.
      {"zlib, 64 x 64 RGBA before another tile", file_of(solid(192, 64, 1), 2), 22, false},
  };
  for (FillCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> b = c.file.build();
    const LayerPlace& P = c.file.places[0];
    for (size_t given : {c.least, c.least - 1}) {
      std::vector<uint8_t> cut = b;
      if (c.last)
        cut.resize(P.tiles[0] + given);
      else
        put_be32(cut, P.tile_offsets + 4, uint32_t(P.tiles[0] + given));
      EXPECT_EQ(backed(cut), given == c.least) << given << " bytes";
    }
    if (c.last) {
      EXPECT_EQ(b.size(), P.tiles[0] + c.least);  // the builder's own data is the least
      EXPECT_TRUE(loads(b));
    }
    EXPECT_EQ(leaked(), 0u);
  }
}

// One 1 x 1 RGBA layer named n times: each naming spends its record, the hierarchy's fields
// (12 + 4 bytes), its level (8 bytes, one tile offset and the terminator) and 8 bytes of RLE.
// Up to kXcfRereadSlack bytes beyond the file's size are allowed, and the layer then loads.
TEST_F(XcfBounds, NamingOneLayerAgainIsAllowedUpToTheSlack) {
  File f = file_of(solid(1, 1, 1), 1);
  f.build();
  const uint64_t naming = (f.places[0].hierarchy - f.places[0].record) + 16 + 16 + 8;
  auto build = [&](size_t n) {
    f.list.assign(n, 0);
    return f.build();
  };
  const uint64_t size_of_one = build(1).size();
  // n namings fit while n x naming <= size(n) + slack, with size(n) = size(1) + 4 (n - 1).
  const size_t most = size_t((size_of_one - 4 + bn::png::kXcfRereadSlack) / (naming - 4));
  EXPECT_TRUE(backed(build(most)));
  EXPECT_TRUE(loads(build(most)));
  EXPECT_FALSE(backed(build(most + 1)));
  EXPECT_FALSE(loads(build(most + 1)));
  EXPECT_EQ(leaked(), 0u);
}

// Hidden layers spend only their records: a hidden layer whose hierarchy is damaged costs the
// file nothing more, as the decoder never reads it.
TEST_F(XcfBounds, HiddenLayersSpendOnlyTheirRecords) {
  File f = file_of(solid(64, 64, 1), 1);
  Layer hidden = solid(64, 64, 1);
  hidden.props.push_back(prop_u32(8, 0));
  f.layers.insert(f.layers.begin(), hidden);
  std::vector<uint8_t> b = f.build();
  put_be32(b, f.places[0].hierarchy + 8, 3);  // its bytes per pixel
  EXPECT_TRUE(backed(b));
  EXPECT_TRUE(loads(b));
  f.list.assign(2000, 0);  // named so often that its records alone pass the slack
  b = f.build();
  EXPECT_FALSE(backed(b));
}

// zlib data is spent as it lies in the file: a level whose every tile names one stream reads it
// again for each tile (each but the last running to the end of the file), and is refused.
#ifdef BN_HAVE_ZLIB
TEST_F(XcfBounds, ZlibDataNamedAgainIsBounded) {
  File f = file_of(solid(64, 64, 1), 2);
  std::vector<uint8_t> b = f.build();
  EXPECT_TRUE(backed(b));
  const size_t tile = f.places[0].tiles[0];
  // A 64 x 16384 level whose 256 tiles all name that stream: 256 readings of it.
  std::vector<uint8_t> shared = b;
  const size_t level = shared.size();
  shared.resize(level + 8 + 257 * 4, 0);
  put_be32(shared, level, 64);
  put_be32(shared, level + 4, 16384);
  for (size_t t = 0; t < 256; t++) put_be32(shared, level + 8 + t * 4, uint32_t(tile));
  put_be32(shared, f.places[0].record + 4, 16384);
  put_be32(shared, f.places[0].hierarchy + 4, 16384);
  put_be32(shared, f.places[0].hierarchy + 12, uint32_t(level));
  // Every tile but the last runs to the end of the file: 256 x its remainder is far past the
  // file's size and the slack.
  ASSERT_GT(255 * (shared.size() - tile), shared.size() + bn::png::kXcfRereadSlack);
  EXPECT_FALSE(backed(shared));
  EXPECT_EQ(leaked(), 0u);
}
#endif

}  // namespace
