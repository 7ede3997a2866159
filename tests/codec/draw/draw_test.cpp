// Every operation and placement on a table of pictures, destinations and rectangles, against the
// definitions drawn a pixel at a time (reference.h); the bytes outside what is drawn, row
// padding included, must stay as they were.
#include <algorithm>
#include <random>

#include "codec/draw/draw.h"
#include "codec/image.h"
#include "codec/png/compose.h"
#include "tests/codec/draw/reference.h"
#include "tests/support/test_support.h"

namespace {

using namespace bn::draw;
using drawref::Pic;
using drawref::Screen;

enum Kind { kOpaque, kGradient, kSparse };

// Opaque noise; alpha ramps across and down with noisy colour; or mostly transparent and
// opaque pixels (the vector forms' whole-block shortcuts) with a few in between.
Pic make_picture(uint32_t w, uint32_t h, Kind kind, uint32_t seed) {
  Pic p;
  p.width = w;
  p.height = h;
  p.rgba.resize(size_t(w) * h * 4);
  std::mt19937 rng(seed);
  for (uint32_t y = 0; y < h; y++) {
    for (uint32_t x = 0; x < w; x++) {
      uint8_t* q = p.rgba.data() + 4 * (size_t(y) * w + x);
      for (int c = 0; c < 3; c++) q[c] = static_cast<uint8_t>(rng());
      switch (kind) {
        case kOpaque:
          q[3] = 255;
          break;
        case kGradient:
          q[3] = static_cast<uint8_t>(255 * (x + y) / std::max(1u, w + h - 2));
          break;
        case kSparse: {
          const uint32_t r = rng() % 16;
          q[3] = r < 7 ? 0 : r < 14 ? 255 : static_cast<uint8_t>(rng());
          break;
        }
      }
    }
  }
  return p;
}

const PixelFormat kFormats[] = {PixelFormat::xrgb8888, PixelFormat::xbgr8888, PixelFormat::rgb888,
                                PixelFormat::bgr888, PixelFormat::rgb565};

class Drawing : public bntest::HostTest {};

struct Picture_ {
  uint32_t w, h;
  Kind kind;
};
const Picture_ kPictures[] = {{1, 1, kGradient}, {7, 5, kOpaque}, {13, 9, kGradient}, {37, 23, kSparse},
                              {64, 3, kGradient}, {2, 41, kOpaque}};

// Destination rectangles on a 40 x 30 surface: inside, larger, across every edge, outside.
const Rect kTargets[] = {
    {3, 4, 20, 10}, {0, 0, 40, 30}, {-5, 2, 17, 9},  {30, -3, 16, 12}, {-7, -6, 60, 45}, {25, 20, 30, 22},
    {5, 5, 1, 1},   {2, 3, 100, 2}, {40, 0, 5, 5},   {0, 30, 5, 5},    {-9, -9, 9, 9},   {10, 10, 0, 7},
};

TEST_F(Drawing, DrawMatchesDefinitions) {
  uint32_t seed = 1;
  for (const Picture_& pc : kPictures) {
    const Pic pic = make_picture(pc.w, pc.h, pc.kind, seed++);
    // The whole picture, and (where it has room) a part of it.
    std::vector<Rect> froms = {{0, 0, pc.w, pc.h}};
    if (pc.w > 2 && pc.h > 2) froms.push_back({1, 1, pc.w - 2, pc.h / 2 + 1});
    for (const Rect& from : froms) {
      std::vector<Rect> tos(std::begin(kTargets), std::end(kTargets));
      tos.push_back({6, 7, from.width, from.height});   // unscaled
      tos.push_back({-2, 9, from.width, from.height});  // unscaled, clipped
      for (PixelFormat format : kFormats) {
        for (const Rect& to : tos) {
          for (Blend blend : {Blend::copy, Blend::over}) {
            for (Filter filter : {Filter::nearest, Filter::smooth}) {
              Screen got(format, 40, 30, seed), want(format, 40, 30, seed);
              seed++;
              ASSERT_TRUE(bn::draw::draw(got.surface(), pic.picture(), from, to, blend, filter));
              drawref::draw(want, pic, from, to, {0, 0, 40, 30}, blend, filter);
              ASSERT_EQ(got.bytes, want.bytes)
                  << "picture " << pc.w << "x" << pc.h << " from " << from.x << "," << from.y << " " << from.width
                  << "x" << from.height << " to " << to.x << "," << to.y << " " << to.width << "x" << to.height
                  << " format " << int(format) << " blend " << int(blend) << " filter " << int(filter);
            }
          }
        }
      }
    }
  }
}

// Large factors both ways: a picture shrunk to a few pixels (many taps each) and a few pixels
// grown over the whole surface.
TEST_F(Drawing, LargeFactors) {
  const Pic big = make_picture(300, 200, kGradient, 7), tiny = make_picture(3, 2, kSparse, 8);
  const struct {
    const Pic* pic;
    Rect to;
  } cases[] = {{&big, {1, 1, 3, 2}}, {&big, {0, 0, 40, 1}}, {&big, {2, 0, 1, 30}},
               {&tiny, {0, 0, 40, 30}}, {&tiny, {-100, -50, 200, 120}}};
  for (const auto& c : cases) {
    for (PixelFormat format : {PixelFormat::xrgb8888, PixelFormat::rgb565}) {
      for (Blend blend : {Blend::copy, Blend::over}) {
        const Rect from = {0, 0, c.pic->width, c.pic->height};
        Screen got(format, 40, 30, 3), want(format, 40, 30, 3);
        ASSERT_TRUE(bn::draw::draw(got.surface(), c.pic->picture(), from, c.to, blend, Filter::smooth));
        drawref::draw(want, *c.pic, from, c.to, {0, 0, 40, 30}, blend, Filter::smooth);
        ASSERT_EQ(got.bytes, want.bytes) << c.to.x << "," << c.to.y << " " << c.to.width << "x" << c.to.height;
      }
    }
  }
}

// Over onto an opaque destination is alpha_over_pixel's arithmetic.
TEST_F(Drawing, OverIsAlphaOverPixelOnOpaque) {
  std::mt19937 rng(11);
  const size_t n = 4096;
  Pic pic;
  pic.width = n;
  pic.height = 1;
  pic.rgba.resize(4 * n);
  for (auto& b : pic.rgba) b = static_cast<uint8_t>(rng());
  for (size_t i = 0; i < 256; i++) pic.rgba[4 * i + 3] = static_cast<uint8_t>(i);
  std::vector<uint8_t> fb(4 * n);
  for (size_t i = 0; i < n; i++) {
    for (int c = 0; c < 3; c++) fb[4 * i + c] = static_cast<uint8_t>(rng());
    fb[4 * i + 3] = 255;
  }
  std::vector<uint8_t> want = fb;
  for (size_t i = 0; i < n; i++) bn::png::alpha_over_pixel(&want[4 * i], &pic.rgba[4 * i]);
  const Surface s = {fb.data(), fb.size(), uint32_t(n), 1, 4 * n, PixelFormat::xbgr8888};
  ASSERT_TRUE(bn::draw::draw(s, pic.picture(), {0, 0, int64_t(n), 1}, {0, 0, int64_t(n), 1}, Blend::over,
                             Filter::smooth));
  EXPECT_EQ(fb, want);
  // The worked cases: (255, 0, 0, 128) over blue, (0, 0, 0, 128) over white.
  uint8_t px[8] = {0, 0, 255, 255, 255, 255, 255, 255};
  const uint8_t src[8] = {255, 0, 0, 128, 0, 0, 0, 128};
  const Surface two = {px, 8, 2, 1, 8, PixelFormat::xbgr8888};
  ASSERT_TRUE(bn::draw::draw(two, {src, 8, 2, 1, 8}, {0, 0, 2, 1}, {0, 0, 2, 1}, Blend::over, Filter::nearest));
  EXPECT_EQ(std::vector<uint8_t>(px, px + 8), (std::vector<uint8_t>{128, 0, 127, 255, 127, 127, 127, 255}));
}

// Smooth scaling never bleeds the colour of transparent pixels: a red opaque pixel beside
// transparent green ones stays red, only fading.
TEST_F(Drawing, TransparentColourDoesNotBleed) {
  const uint8_t src[12] = {0, 255, 0, 0, 255, 0, 0, 255, 0, 255, 0, 0};
  std::vector<uint8_t> fb(4 * 12, 0);
  const Surface s = {fb.data(), fb.size(), 12, 1, 48, PixelFormat::xbgr8888};
  ASSERT_TRUE(bn::draw::draw(s, {src, 12, 3, 1, 12}, {0, 0, 3, 1}, {0, 0, 12, 1}, Blend::copy, Filter::smooth));
  for (size_t i = 0; i < 12; i++) {
    if (fb[4 * i] != 0 || fb[4 * i + 2] != 0) EXPECT_EQ(fb[4 * i + 1], 0) << "pixel " << i;
  }
  EXPECT_EQ(fb[4 * 5], 255);  // near the red pixel: red, unpremultiplied
}

TEST_F(Drawing, ClearFillsTheClippedRectangle) {
  for (PixelFormat format : kFormats) {
    for (const Rect& r : kTargets) {
      Screen got(format, 40, 30, 5), want(format, 40, 30, 5);
      ASSERT_TRUE(clear(got.surface(), r, {10, 200, 30}));
      for (int64_t y = std::max<int64_t>(r.y, 0); y < std::min<int64_t>(r.y + r.height, 30); y++) {
        for (int64_t x = std::max<int64_t>(r.x, 0); x < std::min<int64_t>(r.x + r.width, 40); x++) {
          drawref::write_pixel(format, want.at(x, y), {10, 200, 30, 255});
        }
      }
      ASSERT_EQ(got.bytes, want.bytes) << int(format) << " " << r.x << "," << r.y;
    }
  }
  // rgb565 by its bits: (10, 200, 30) is 1, 49, 4 (200 x 63 / 255 = 49.4).
  uint8_t px[2] = {};
  ASSERT_TRUE(clear({px, 2, 1, 1, 2, PixelFormat::rgb565}, {0, 0, 1, 1}, {10, 200, 30}));
  EXPECT_EQ(px[0] | px[1] << 8, 1 << 11 | 49 << 5 | 4);
}

// rgb565 blended with a fully transparent picture keeps its bits: reading and writing back is
// exact.
TEST_F(Drawing, Rgb565RoundTrip) {
  std::vector<uint8_t> fb(2 * 65536);
  for (size_t i = 0; i < 65536; i++) fb[2 * i] = i & 255, fb[2 * i + 1] = i >> 8;
  const std::vector<uint8_t> before = fb;
  const std::vector<uint8_t> clear_pixels(4 * 256, 0);
  const Surface s = {fb.data(), fb.size(), 256, 256, 512, PixelFormat::rgb565};
  ASSERT_TRUE(bn::draw::draw(s, {clear_pixels.data(), clear_pixels.size(), 256, 1, 1024}, {0, 0, 256, 1},
                             {0, 0, 256, 256}, Blend::over, Filter::nearest));
  EXPECT_EQ(fb, before);
}

TEST_F(Drawing, Refusals) {
  std::vector<uint8_t> fb(40 * 30 * 4, 0);
  const Pic pic = make_picture(5, 4, kOpaque, 1);
  const Surface good = {fb.data(), fb.size(), 40, 30, 160, PixelFormat::xrgb8888};
  const Rect all = {0, 0, 5, 4};
  struct Case {
    const char* what;
    Surface s;
    Rect from, to;
  };
  const Case cases[] = {
      {"pitch below a row", {fb.data(), fb.size(), 40, 30, 159, PixelFormat::xrgb8888}, all, all},
      {"rows past the buffer", {fb.data(), fb.size() - 1, 40, 30, 160, PixelFormat::xrgb8888}, all, all},
      {"pitch times height overflows", {fb.data(), fb.size(), 40, 30, uint64_t(1) << 60, PixelFormat::xrgb8888}, all, all},
      {"no pixels", {nullptr, fb.size(), 40, 30, 160, PixelFormat::xrgb8888}, all, all},
      {"unknown format", {fb.data(), fb.size(), 40, 30, 160, PixelFormat(9)}, all, all},
      {"source past the picture", good, {1, 0, 5, 4}, all},
      {"source at a negative column", good, {-1, 0, 2, 2}, all},
      {"negative width", good, all, {0, 0, -1, 4}},
      {"side above the limit", good, all, {0, 0, kMaxExtent + 1, 4}},
      {"position far out", good, all, {INT64_MAX - 2, 0, 5, 4}},
  };
  for (const Case& c : cases) {
    for (Filter filter : {Filter::nearest, Filter::smooth}) {
      EXPECT_FALSE(bn::draw::draw(c.s, pic.picture(), c.from, c.to, Blend::over, filter)) << c.what;
    }
  }
  EXPECT_FALSE(clear({fb.data(), fb.size(), 40, 30, 159, PixelFormat::xrgb8888}, all, {}));
  EXPECT_FALSE(clear(good, {0, 0, -3, 3}, {}));
  // A picture whose rows do not fit its buffer.
  EXPECT_FALSE(bn::draw::draw(good, {pic.rgba.data(), pic.rgba.size() - 1, 5, 4, 20}, all, all, Blend::copy,
                              Filter::nearest));
  EXPECT_TRUE(std::all_of(fb.begin(), fb.end(), [](uint8_t b) { return b == 0; }));
  // Nothing to draw is no failure: an empty source, an empty or wholly outside rectangle.
  EXPECT_TRUE(bn::draw::draw(good, pic.picture(), {0, 0, 0, 4}, {0, 0, 9, 9}, Blend::over, Filter::smooth));
  EXPECT_TRUE(bn::draw::draw(good, pic.picture(), all, {-50, 0, 9, 9}, Blend::over, Filter::smooth));
  EXPECT_TRUE(bn::draw::draw({nullptr, 0, 0, 0, 0, PixelFormat::rgb565}, pic.picture(), all, all, Blend::over,
                             Filter::smooth));
}

// Scratch is taken through the fallible path: a refusal answers false and leaves the surface
// as it was, and nothing stays allocated.
TEST_F(Drawing, RefusedScratchIsAFalseAnswer) {
  const Pic pic = make_picture(50, 40, kGradient, 2);
  for (PixelFormat format : {PixelFormat::xrgb8888, PixelFormat::rgb888}) {
    for (Filter filter : {Filter::nearest, Filter::smooth}) {
      for (Placement placement : {Placement::fit, Placement::tile, Placement::centre}) {
        Screen s(format, 40, 30, 1);
        const std::vector<uint8_t> before = s.bytes;
        host().set_budget(16);
        const bool ok = place(s.surface(), pic.picture(), {0, 0, 40, 30}, placement, Blend::over, filter);
        host().set_budget(uint64_t(1) << 31);
        const bool needs_scratch = placement == Placement::fit || format != PixelFormat::xrgb8888 ||
                                   placement == Placement::tile;
        if (needs_scratch) {
          EXPECT_FALSE(ok) << int(format) << " " << int(placement);
          EXPECT_EQ(s.bytes, before);
        }
        EXPECT_EQ(host().stats().live_bytes, 0u);
      }
    }
  }
}

TEST_F(Drawing, PictureOfImage) {
  bn::png::Image image;
  image.width = 3;
  image.height = 2;
  ASSERT_TRUE(image.pixels.try_resize(24));
  const Picture p = picture_of(image);
  EXPECT_EQ(p.pixels, image.pixels.data());
  EXPECT_EQ(p.size, 24u);
  EXPECT_EQ(p.pitch, 12u);
}

}  // namespace
