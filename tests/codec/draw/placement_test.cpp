// The placement modes: the rectangle each gives, by hand, and whole placements (tiles
// included) against the definitions, clipped to the area and the surface.
#include <random>

#include "codec/draw/draw.h"
#include "tests/codec/draw/reference.h"
#include "tests/support/test_support.h"

namespace {

using namespace bn::draw;

TEST(Placement, Names) {
  const struct {
    const char* name;
    bool known;
    Placement placement;
  } cases[] = {{"centre", true, Placement::centre}, {"center", true, Placement::centre}, {"fit", true, Placement::fit},
               {"fill", true, Placement::fill},     {"stretch", true, Placement::stretch}, {"tile", true, Placement::tile},
               {"Fit", false, {}},                  {"", false, {}},                        {nullptr, false, {}}};
  for (const auto& c : cases) {
    Placement p = Placement::tile;
    EXPECT_EQ(placement_from_name(c.name, &p), c.known) << (c.name ? c.name : "null");
    if (c.known) EXPECT_EQ(p, c.placement) << c.name;
  }
}

TEST(Placement, Rectangles) {
  const Rect screen = {0, 0, 1024, 768}, offset = {10, 20, 100, 50};
  const struct {
    uint32_t w, h;
    Rect area;
    Placement placement;
    Rect want;
  } cases[] = {
      {200, 100, screen, Placement::centre, {412, 334, 200, 100}},
      {2000, 1001, screen, Placement::centre, {-488, -117, 2000, 1001}},  // odd: rounded up-left
      {201, 101, screen, Placement::centre, {411, 333, 201, 101}},
      {200, 100, screen, Placement::fit, {0, 128, 1024, 512}},            // wider: the width fits
      {100, 200, screen, Placement::fit, {320, 0, 384, 768}},
      {4, 3, screen, Placement::fit, {0, 0, 1024, 768}},
      {200, 100, screen, Placement::fill, {-256, 0, 1536, 768}},
      {100, 200, screen, Placement::fill, {0, -640, 1024, 2048}},
      {3, 1, offset, Placement::fit, {10, 28, 100, 33}},                  // 33.3 rounds to 33
      {3, 2, offset, Placement::fit, {22, 20, 75, 50}},
      {1000, 1, offset, Placement::fit, {10, 44, 100, 1}},                // never below 1
      {200, 100, offset, Placement::stretch, offset},
      {7, 9, offset, Placement::tile, {10, 20, 7, 9}},
      {0, 0, offset, Placement::fit, {60, 45, 0, 0}},
  };
  for (const auto& c : cases) {
    Rect got = {};
    ASSERT_TRUE(placement_rect(c.w, c.h, c.area, c.placement, &got));
    EXPECT_EQ(got.x, c.want.x) << c.w << "x" << c.h << " mode " << int(c.placement);
    EXPECT_EQ(got.y, c.want.y) << c.w << "x" << c.h << " mode " << int(c.placement);
    EXPECT_EQ(got.width, c.want.width) << c.w << "x" << c.h << " mode " << int(c.placement);
    EXPECT_EQ(got.height, c.want.height) << c.w << "x" << c.h << " mode " << int(c.placement);
  }
  Rect r;
  EXPECT_FALSE(placement_rect(5, 5, {0, 0, -1, 5}, Placement::fit, &r));
}

class Placing : public bntest::HostTest {};

TEST_F(Placing, EveryModeMatchesDefinitions) {
  std::mt19937 rng(5);
  const Rect areas[] = {{0, 0, 40, 30}, {5, 3, 20, 11}, {-10, 20, 30, 30}, {33, -4, 12, 9}, {2, 2, 1, 1}};
  const std::pair<uint32_t, uint32_t> sizes[] = {{1, 1}, {6, 4}, {9, 14}, {50, 20}, {13, 61}};
  for (const auto& [w, h] : sizes) {
    drawref::Pic pic;
    pic.width = w;
    pic.height = h;
    pic.rgba.resize(size_t(w) * h * 4);
    for (auto& b : pic.rgba) b = static_cast<uint8_t>(rng());
    for (const Rect& area : areas) {
      for (Placement placement :
           {Placement::centre, Placement::fit, Placement::fill, Placement::stretch, Placement::tile}) {
        for (PixelFormat format : {PixelFormat::xrgb8888, PixelFormat::bgr888}) {
          for (Blend blend : {Blend::copy, Blend::over}) {
            drawref::Screen got(format, 40, 30, 9), want(format, 40, 30, 9);
            ASSERT_TRUE(place(got.surface(), pic.picture(), area, placement, blend, Filter::smooth));
            const std::array<int64_t, 4> clip = {std::max<int64_t>(area.x, 0), std::max<int64_t>(area.y, 0),
                                                 std::min<int64_t>(area.x + area.width, 40),
                                                 std::min<int64_t>(area.y + area.height, 30)};
            Rect to;
            ASSERT_TRUE(placement_rect(w, h, area, placement, &to));
            if (placement == Placement::tile) {
              drawref::tiles(want, pic, area.x, area.y, clip, blend);
            } else {
              drawref::draw(want, pic, {0, 0, w, h}, to, clip, blend, Filter::smooth);
            }
            ASSERT_EQ(got.bytes, want.bytes) << w << "x" << h << " area " << area.x << "," << area.y << " "
                                             << area.width << "x" << area.height << " mode " << int(placement)
                                             << " format " << int(format) << " blend " << int(blend);
          }
        }
      }
    }
  }
}

}  // namespace
