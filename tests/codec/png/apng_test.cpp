// Animated PNG composition and the straight-alpha over operator.
#include <gtest/gtest.h>

#include "codec/image.h"
#include "codec/png/compose.h"
#include "png_builder.h"
#include "tests/support/test_support.h"

namespace {

using namespace pngtest;

TEST(AlphaOver, KnownValues) {
  struct Case {
    uint8_t src[4], dst[4], expected[4];
  };
  const Case cases[] = {
      {{255, 0, 0, 128}, {0, 0, 255, 255}, {128, 0, 127, 255}},
      {{0, 0, 0, 128}, {255, 255, 255, 255}, {127, 127, 127, 255}},
      {{200, 100, 50, 50}, {10, 20, 30, 100}, {83, 51, 38, 130}},
      {{255, 255, 255, 1}, {255, 255, 255, 128}, {255, 255, 255, 128}},  // white over white stays white
      {{9, 8, 7, 0}, {1, 2, 3, 255}, {1, 2, 3, 255}},                   // transparent over opaque: unchanged
      {{9, 8, 7, 0}, {1, 2, 3, 0}, {9, 8, 7, 0}},                       // over transparent: replaced, colour too
      {{9, 8, 7, 100}, {1, 2, 3, 0}, {9, 8, 7, 100}},
      {{9, 8, 7, 255}, {1, 2, 3, 77}, {9, 8, 7, 255}},                  // opaque always replaces
      {{9, 8, 7, 254}, {200, 200, 200, 1}, {9, 8, 7, 254}},
  };
  for (const Case& c : cases) {
    uint8_t dst[4] = {c.dst[0], c.dst[1], c.dst[2], c.dst[3]};
    bn::png::alpha_over_pixel(dst, c.src);
    EXPECT_EQ(std::vector<uint8_t>(dst, dst + 4), std::vector<uint8_t>(c.expected, c.expected + 4))
        << int(c.src[0]) << "," << int(c.src[1]) << "," << int(c.src[2]) << "," << int(c.src[3]) << " over "
        << int(c.dst[0]) << "," << int(c.dst[1]) << "," << int(c.dst[2]) << "," << int(c.dst[3]);
  }
}

Bytes rgba_z(const std::vector<Bytes>& rows) { return zlib_stored(rows_none(rows)); }

class Apng : public bntest::HostTest {
 protected:
  Bytes load(const Bytes& file, bool& ok) {
    bn::png::Image image;
    ok = bn::png::load_memory(file.data(), file.size(), image);
    return Bytes(image.pixels.begin(), image.pixels.end());
  }
  Bytes load_ok(const Bytes& file) {
    bool ok = false;
    Bytes px = load(file, ok);
    EXPECT_TRUE(ok);
    return px;
  }
};

// Two 1 x 1 frames on a 1 x 1 canvas: an opaque one, then a transparent one with blend_op b.
Bytes two_frames(uint8_t blend) {
  return PngBuilder()
      .ihdr(1, 1, 8, 6)
      .chunk("acTL", actl_data(2))
      .chunk("fcTL", fctl_data(1, 1, 0, 0))
      .idat(rows_none({{10, 20, 30, 255}}))
      .chunk("fcTL", fctl_data(1, 1, 0, 0, 0, blend))
      .chunk("fdAT", fdat_data(rgba_z({{1, 2, 3, 0}})))
      .iend()
      .bytes();
}

TEST_F(Apng, ReplaceWithATransparentPixel) { EXPECT_EQ(load_ok(two_frames(0)), Bytes({1, 2, 3, 0})); }

TEST_F(Apng, OverKeepsWhatIsBelowATransparentPixel) { EXPECT_EQ(load_ok(two_frames(1)), Bytes({10, 20, 30, 255})); }

TEST_F(Apng, DefaultImageBeforeTheFirstFrameIsTheBackground) {
  // 2 x 1 background; one 1 x 1 frame drawn over its right pixel at half alpha.
  const Bytes file = PngBuilder()
                         .ihdr(2, 1, 8, 6)
                         .chunk("acTL", actl_data(1))
                         .idat(rows_none({{0, 0, 255, 255, 5, 6, 7, 255}}))
                         .chunk("fcTL", fctl_data(1, 1, 1, 0, 0, 1))
                         .chunk("fdAT", fdat_data(rgba_z({{255, 0, 0, 128}})))
                         .iend()
                         .bytes();
  // Left pixel from the background; right one (255, 0, 0, 128) over (5, 6, 7, 255).
  uint8_t right[4] = {5, 6, 7, 255};
  const uint8_t src[4] = {255, 0, 0, 128};
  bn::png::alpha_over_pixel(right, src);
  EXPECT_EQ(load_ok(file), Bytes({0, 0, 255, 255, right[0], right[1], right[2], right[3]}));
}

TEST_F(Apng, DefaultImageAsASmallFirstFrameLeavesTheRestTransparent) {
  // The IDAT image is frame 0: 1 x 1 at (1, 1) of a 2 x 2 canvas.
  const Bytes file = PngBuilder()
                         .ihdr(2, 2, 8, 6)
                         .chunk("acTL", actl_data(1))
                         .chunk("fcTL", fctl_data(1, 1, 1, 1))
                         .idat(rows_none({{7, 8, 9, 255}}))
                         .iend()
                         .bytes();
  Bytes expected(16, 0);
  expected[12] = 7;
  expected[13] = 8;
  expected[14] = 9;
  expected[15] = 255;
  EXPECT_EQ(load_ok(file), expected);
}

TEST_F(Apng, DisposeOpsAreNotApplied) {
  auto file = [](uint8_t dispose) {
    return PngBuilder()
        .ihdr(2, 1, 8, 6)
        .chunk("acTL", actl_data(3))
        .chunk("fcTL", fctl_data(2, 1, 0, 0, dispose))
        .idat(rows_none({{1, 1, 1, 255, 2, 2, 2, 255}}))
        .chunk("fcTL", fctl_data(1, 1, 1, 0, dispose, 1))
        .chunk("fdAT", fdat_data(rgba_z({{9, 9, 9, 100}})))
        .chunk("fcTL", fctl_data(1, 1, 0, 0, dispose))
        .chunk("fdAT", fdat_data(rgba_z({{5, 5, 5, 255}})))
        .iend()
        .bytes();
  };
  const Bytes none = load_ok(file(0));
  ASSERT_EQ(none.size(), 8u);
  EXPECT_EQ(Bytes(none.begin(), none.begin() + 4), Bytes({5, 5, 5, 255}));
  EXPECT_EQ(none[7], 255);  // the half-transparent frame over the first one: still opaque
  EXPECT_EQ(load_ok(file(1)), none);
  EXPECT_EQ(load_ok(file(2)), none);
}

TEST_F(Apng, AFrameThatDoesNotDecodeFailsTheImage) {
  const Bytes file = PngBuilder()
                         .ihdr(1, 1, 8, 6)
                         .chunk("acTL", actl_data(2))
                         .chunk("fcTL", fctl_data(1, 1, 0, 0))
                         .idat(rows_none({{10, 20, 30, 255}}))
                         .chunk("fcTL", fctl_data(1, 1, 0, 0))
                         .chunk("fdAT", fdat_data(rgba_z({{1, 2, 3, 0, 0}})))  // one byte too many
                         .iend()
                         .bytes();
  bool ok = true;
  const uint64_t before = host().stats().live_bytes;
  EXPECT_TRUE(load(file, ok).empty());
  EXPECT_FALSE(ok);
  EXPECT_EQ(host().stats().live_bytes, before);
}

}  // namespace
