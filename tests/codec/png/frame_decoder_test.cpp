#include "codec/png/frame_decoder.h"

#include <gtest/gtest.h>

#include <random>

#include "codec/png/row_convert.h"
#include "png_builder.h"
#include "tests/support/test_support.h"

namespace {

using namespace pngtest;
using bn::png::DecodeTables;
using bn::png::Header;

Header header(uint32_t w, uint32_t h, uint32_t depth, uint32_t color, uint32_t interlace = 0) {
  Header hd;
  hd.width = w;
  hd.height = h;
  hd.bit_depth = depth;
  hd.color_type = color;
  hd.interlace = interlace;
  return hd;
}

class FrameDecoder : public bntest::HostTest {
 protected:
  // Decodes a zlib stream of the given inflated bytes.
  bool decode(const Header& hd, const Bytes& inflated, const DecodeTables& tables, Bytes& pixels) {
    const Bytes z = zlib_stored(inflated);
    bn::vector<bn::ByteSpan> spans;
    spans.push_back({z.data(), z.size()});
    bn::vector<uint8_t> out;
    const bool ok = bn::png::decode_png_frame(hd, spans, tables, out);
    pixels.assign(out.begin(), out.end());
    return ok;
  }
  bool decode(const Header& hd, const Bytes& inflated, Bytes& pixels) {
    return decode(hd, inflated, DecodeTables(), pixels);
  }
};

TEST_F(FrameDecoder, InflatedSizeMustBeExact) {
  Bytes px;
  EXPECT_TRUE(decode(header(1, 1, 8, 6), {0, 1, 2, 3, 4}, px));
  EXPECT_EQ(px, Bytes({1, 2, 3, 4}));
  EXPECT_FALSE(decode(header(1, 1, 8, 6), {0, 1, 2, 3}, px));
  EXPECT_FALSE(decode(header(1, 1, 8, 6), {0, 1, 2, 3, 4, 5}, px));
  // Also through the row-buffer path.
  EXPECT_TRUE(decode(header(2, 1, 8, 2), {0, 1, 2, 3, 4, 5, 6}, px));
  EXPECT_FALSE(decode(header(2, 1, 8, 2), {0, 1, 2, 3, 4, 5, 6, 7}, px));
}

TEST_F(FrameDecoder, FilterTypeAboveFourFails) {
  Bytes px;
  EXPECT_FALSE(decode(header(1, 2, 8, 6), {0, 1, 2, 3, 4, 5, 1, 2, 3, 4}, px));
  EXPECT_FALSE(decode(header(1, 2, 8, 0), {0, 1, 5, 1}, px));
  EXPECT_TRUE(decode(header(1, 2, 8, 0), {0, 1, 2, 1}, px));
  EXPECT_EQ(px, Bytes({1, 1, 1, 255, 2, 2, 2, 255}));
}

TEST_F(FrameDecoder, FiltersUseThePreviousRowInBothPaths) {
  // Row 1 is Up-filtered: RGBA8 (straight into the output) and RGB8 (row buffers).
  Bytes px;
  EXPECT_TRUE(decode(header(1, 2, 8, 6), {0, 10, 20, 30, 40, 2, 1, 1, 1, 1}, px));
  EXPECT_EQ(px, Bytes({10, 20, 30, 40, 11, 21, 31, 41}));
  EXPECT_TRUE(decode(header(1, 2, 8, 2), {0, 10, 20, 30, 2, 1, 1, 1}, px));
  EXPECT_EQ(px, Bytes({10, 20, 30, 255, 11, 21, 31, 255}));
}

TEST_F(FrameDecoder, SixteenBitSamplesRoundToNearest) {
  const Bytes rows = {0, 0x00, 0x80, 0x00, 0x81, 0x7F, 0xFF, 0x80, 0x00, 0xFF, 0xFF};
  Bytes px;
  ASSERT_TRUE(decode(header(5, 1, 16, 0), rows, px));
  const uint8_t expected[5] = {0, 1, 127, 128, 255};
  for (int i = 0; i < 5; i++) EXPECT_EQ(px[4 * i], expected[i]) << i;
}

TEST_F(FrameDecoder, KeysCompareRawSamples) {
  Bytes px;
  DecodeTables tables;
  tables.has_gray_key = true;
  tables.gray_key = 0x0100;  // an 8-bit sample never reaches it
  ASSERT_TRUE(decode(header(2, 1, 8, 0), {0, 0x00, 0xFF}, tables, px));
  EXPECT_EQ(px[3], 255);
  EXPECT_EQ(px[7], 255);

  // K - 1 reduces to the same 8-bit grey as K, and stays opaque.
  tables.gray_key = 0x1234;
  ASSERT_TRUE(decode(header(2, 1, 16, 0), {0, 0x12, 0x34, 0x12, 0x33}, tables, px));
  EXPECT_EQ(px, Bytes({0x12, 0x12, 0x12, 0, 0x12, 0x12, 0x12, 255}));

  DecodeTables rgb;
  rgb.has_rgb_key = true;
  rgb.red_key = 1;
  rgb.green_key = 2;
  rgb.blue_key = 3;
  ASSERT_TRUE(decode(header(2, 1, 8, 2), {0, 1, 2, 3, 1, 2, 4}, rgb, px));
  EXPECT_EQ(px, Bytes({1, 2, 3, 0, 1, 2, 4, 255}));
  rgb.red_key = 0x0101;
  ASSERT_TRUE(decode(header(1, 1, 16, 2), {0, 1, 1, 0, 2, 0, 3}, rgb, px));
  EXPECT_EQ(px, Bytes({1, 0, 0, 0}));
}

TEST_F(FrameDecoder, PaletteIndexOutsideThePaletteFails) {
  DecodeTables tables;
  tables.palette_rgba.resize(16 * 4, 9);
  Bytes px;
  EXPECT_TRUE(decode(header(2, 1, 8, 3), {0, 15, 0}, tables, px));
  EXPECT_FALSE(decode(header(2, 1, 8, 3), {0, 15, 16}, tables, px));
  EXPECT_FALSE(decode(header(1, 1, 8, 3, 1), {0, 16}, tables, px));
}

// Interlaced bytes of an image: each non-empty Adam7 pass as unfiltered rows.
Bytes adam7_rows(const Bytes& rgb, uint32_t w, uint32_t h) {
  Bytes out;
  for (int p = 0; p < 7; p++) {
    const uint32_t sx = bn::png::kAdam7StartX[p], sy = bn::png::kAdam7StartY[p];
    const uint32_t dx = bn::png::kAdam7StepX[p], dy = bn::png::kAdam7StepY[p];
    if (sx >= w || sy >= h) continue;
    for (uint32_t y = sy; y < h; y += dy) {
      out.push_back(0);
      for (uint32_t x = sx; x < w; x += dx) out.insert(out.end(), &rgb[3 * (y * w + x)], &rgb[3 * (y * w + x)] + 3);
    }
  }
  return out;
}

TEST_F(FrameDecoder, Adam7MatchesTheSameImageNotInterlaced) {
  std::mt19937 rng(7);
  for (uint32_t w : {1u, 2u, 4u, 5u, 8u, 9u, 17u}) {
    for (uint32_t h : {1u, 3u, 4u, 8u, 11u}) {
      Bytes rgb(3 * w * h);
      for (auto& b : rgb) b = static_cast<uint8_t>(rng());
      Bytes plain_rows;
      for (uint32_t y = 0; y < h; y++) {
        plain_rows.push_back(0);
        plain_rows.insert(plain_rows.end(), &rgb[3 * y * w], &rgb[3 * y * w] + 3 * w);
      }
      Bytes a, b;
      ASSERT_TRUE(decode(header(w, h, 8, 2), plain_rows, a));
      ASSERT_TRUE(decode(header(w, h, 8, 2, 1), adam7_rows(rgb, w, h), b)) << w << "x" << h;
      EXPECT_EQ(a, b) << w << "x" << h;
    }
  }
  // 1 x 1: only the first pass holds a pixel; the empty passes take no filter bytes.
  Bytes px;
  EXPECT_TRUE(decode(header(1, 1, 8, 6, 1), {0, 1, 2, 3, 4}, px));
  EXPECT_FALSE(decode(header(1, 1, 8, 6, 1), {0, 1, 2, 3, 4, 0}, px));
}

TEST_F(FrameDecoder, HugeImagesFailBeforeAllocating) {
  Bytes px;
  host().reset_peak();
  EXPECT_FALSE(decode(header(1u << 31, 1u << 31, 8, 6), {0, 1, 2, 3, 4}, px));
  EXPECT_FALSE(decode(header(0xFFFFFFFF, 0xFFFFFFFF, 16, 6), {0, 1, 2, 3, 4}, px));
  // Below 2^62 pixels, but more than a small stream inflates to: refused after inflating a
  // few bytes, not after sizing the output.
  EXPECT_FALSE(decode(header(60000, 60000, 8, 6), {0, 1, 2, 3, 4}, px));
  EXPECT_LT(host().stats().peak_bytes, 1u << 20);
}

TEST_F(FrameDecoder, DataSizeSumsThePasses) {
  uint64_t size = 0;
  ASSERT_TRUE(bn::png::png_frame_data_size(header(3, 2, 16, 6), size));
  EXPECT_EQ(size, 2u * (1 + 24));
  // 1 x 1 interlaced: one pass of one row.
  ASSERT_TRUE(bn::png::png_frame_data_size(header(1, 1, 8, 0, 1), size));
  EXPECT_EQ(size, 2u);
  // 8 x 8 interlaced grey: passes of 1x1, 1x1, 2x1, 2x2, 4x2, 4x4, 8x4 pixels.
  ASSERT_TRUE(bn::png::png_frame_data_size(header(8, 8, 8, 0, 1), size));
  EXPECT_EQ(size, 2u + 2 + 3 + 2 * 3 + 2 * 5 + 4 * 5 + 4 * 9);
}

// The whole-row loops against the pixel-at-a-time table, for every format, with and without
// keys (some of which match), palettes with holes, and rows of every small length.
class RowConvert : public bntest::HostTest {};

TEST_F(RowConvert, FastMatchesPlain) {
  std::mt19937 rng(99);
  struct Format {
    uint32_t color, depth, bytes;
  };
  const Format formats[] = {{0, 8, 1}, {0, 16, 2}, {2, 8, 3}, {2, 16, 6}, {3, 8, 1},
                            {4, 8, 2}, {4, 16, 4}, {6, 8, 4}, {6, 16, 8}};
  for (const Format& f : formats) {
    for (int variant = 0; variant < 4; variant++) {
      Header hd = header(1, 1, f.depth, f.color);
      DecodeTables tables;
      // Samples from a small set so that keys match often.
      Bytes src(64 * f.bytes);
      for (auto& b : src) b = static_cast<uint8_t>(rng() % 3);
      if (variant >= 1) {
        tables.has_gray_key = f.color == 0;
        tables.has_rgb_key = f.color == 2;
        tables.gray_key = tables.red_key = variant == 3 ? 0x0100 : (f.depth == 16 ? 0x0101 : 1);
        tables.green_key = f.depth == 16 ? 0x0000 : 0;
        tables.blue_key = f.depth == 16 ? 0x0202 : 2;
      }
      if (f.color == 3) {
        tables.palette_rgba.resize((variant == 2 ? 2 : 3) * 4);
        for (auto& b : tables.palette_rgba) b = static_cast<uint8_t>(rng());
      }
      for (size_t n = 0; n <= 64; n++) {
        Bytes a(4 * n + 4, 0xCD), b(4 * n + 4, 0xCD);
        const bool ra = bn::png::convert_row_to_rgba8(hd, tables, src.data(), n, a.data());
        const bool rb = bn::png::convert_row_to_rgba8_plain(hd, tables, src.data(), n, b.data());
        ASSERT_EQ(ra, rb) << f.color << "/" << f.depth << " n " << n;
        if (ra) {
          ASSERT_EQ(a, b) << f.color << "/" << f.depth << " variant " << variant << " n " << n;
        }
      }
    }
  }
}

}  // namespace
