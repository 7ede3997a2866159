// Files saved by GIMP 2.10, against GIMP's own export of their visible composite
// (tests/data/xcf/README.md lists the files, their versions and how each is compared).
#include <algorithm>
#include <cstdlib>
#include <string>

#include "codec/image.h"
#include "codec/png/compose.h"
#include "codec/xcf/xcf_structure.h"
#include "tests/codec/xcf/xcf_test_fixture.h"

#ifdef BN_HAVE_LIBPNG
#include <png.h>
#endif

namespace {

using XcfGimp = xcftest::XcfTest;

std::vector<uint8_t> fixture(const std::string& name) {
  auto bytes = bntest::read_file(bntest::data_dir() + "/xcf/" + name);
  EXPECT_TRUE(bytes.has_value()) << name;
  return bytes.value_or(std::vector<uint8_t>{});
}

#ifdef BN_HAVE_LIBPNG
bool read_png_rgba(const std::vector<uint8_t>& file, uint32_t& w, uint32_t& h, std::vector<uint8_t>& rgba) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, file.data(), file.size())) return false;
  image.format = PNG_FORMAT_RGBA;
  w = image.width;
  h = image.height;
  rgba.resize(PNG_IMAGE_SIZE(image));
  const bool ok = png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr) != 0;
  png_image_free(&image);
  return ok;
}

struct GimpCase {
  const char* name;
  int tolerance;     // 0: exact; colour is compared only where alpha > 0
  bool transparent;  // the composite has transparent parts
};

TEST_F(XcfGimp, CompositeMatchesGimpsExport) {
  const GimpCase cases[] = {
      {"rgb-rle", 0, false},           {"rgb-zlib", 0, false},
      {"grey-rle", 0, true},           {"indexed-rle", 0, false},
      {"legacy-partial-rle", 1, true}, {"legacy-partial-zlib", 1, true},
  };
  for (const GimpCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> xcf = fixture(std::string(c.name) + ".xcf");
    uint32_t w = 0, h = 0;
    std::vector<uint8_t> expected;
    ASSERT_TRUE(read_png_rgba(fixture(std::string(c.name) + ".png"), w, h, expected));
    {
      bn::png::Image image;
      ASSERT_TRUE(bn::png::load_memory(xcf.data(), xcf.size(), image));
      ASSERT_EQ(image.width, w);
      ASSERT_EQ(image.height, h);
      int worst = 0, transparent = 0, partial = 0;
      for (size_t i = 0; i < size_t(w) * h; i++) {
        const uint8_t* got = image.pixels.data() + i * 4;
        const uint8_t* want = expected.data() + i * 4;
        const int channels = want[3] == 0 ? 0 : 3;  // a transparent pixel's colour is arbitrary
        transparent += want[3] == 0;
        partial += want[3] != 0 && want[3] != 255;
        worst = std::max(worst, std::abs(got[3] - want[3]));
        for (int k = 0; k < channels; k++) worst = std::max(worst, std::abs(got[k] - want[k]));
        if (worst > c.tolerance) {
          ADD_FAILURE() << "pixel " << i % w << "," << i / w << ": got " << int(got[0]) << " " << int(got[1])
                        << " " << int(got[2]) << " " << int(got[3]) << ", GIMP " << int(want[0]) << " "
                        << int(want[1]) << " " << int(want[2]) << " " << int(want[3]);
          break;
        }
      }
      // The files are made to hold transparent parts, and the legacy ones partial alpha.
      EXPECT_EQ(transparent > 0, c.transparent);
      if (c.tolerance > 0) EXPECT_GT(partial, 100);
    }
    EXPECT_EQ(leaked(), 0u);
  }
}

// GIMP's default layer mode composes in linear light, so its own composite of partial alpha is
// not the library's. Its layers, exported one by one, composed by the library's rules (opacity
// scales alpha, then the straight-alpha over operator) must give the library's result exactly.
TEST_F(XcfGimp, DefaultModeLayersComposedByTheLibrarysRules) {
  struct Exported {
    int32_t x, y;
    uint32_t opacity;  // GIMP's 60 % is stored as 153, and as the float 0.6
  };
  const Exported layers[3] = {{-8, 35, 255}, {25, 10, 153}, {0, 0, 255}};  // top first, as in the file
  const std::vector<uint8_t> xcf = fixture("default-partial-rle.xcf");
  bn::png::XcfImageInfo info;
  uint64_t pos = 0;
  ASSERT_TRUE(bn::png::xcf_parse_header(xcf.data(), xcf.size(), info, pos));
  std::vector<uint8_t> want(size_t(info.width) * info.height * 4, 0);
  for (int l = 2; l >= 0; l--) {
    SCOPED_TRACE(l);
    uint64_t offset = 0;
    uint64_t p = pos + uint64_t(l) * info.pointer_size;
    ASSERT_TRUE(bn::png::xcf_take_pointer(xcf.data(), xcf.size(), p, info.pointer_size, offset));
    bn::png::XcfLayerInfo parsed;
    ASSERT_TRUE(bn::png::xcf_parse_layer(xcf.data(), xcf.size(), info, offset, parsed));
    EXPECT_EQ(parsed.offset_x, layers[l].x);
    EXPECT_EQ(parsed.offset_y, layers[l].y);
    EXPECT_EQ(parsed.opacity, layers[l].opacity);
    uint32_t w = 0, h = 0;
    std::vector<uint8_t> px;
    ASSERT_TRUE(read_png_rgba(fixture("default-partial-rle-layer-" + std::to_string(l) + ".png"), w, h, px));
    EXPECT_EQ(w, parsed.width);
    EXPECT_EQ(h, parsed.height);
    for (uint32_t r = 0; r < h; r++) {
      for (uint32_t c = 0; c < w; c++) {
        const int64_t x = layers[l].x + int64_t(c), y = layers[l].y + int64_t(r);
        if (x < 0 || y < 0 || x >= info.width || y >= info.height) continue;
        uint8_t s[4];
        std::copy_n(&px[(size_t(r) * w + c) * 4], 4, s);
        s[3] = uint8_t((s[3] * layers[l].opacity + 127) / 255);
        bn::png::alpha_over_pixel(&want[(size_t(y) * info.width + x) * 4], s);
      }
    }
  }
  bn::png::Image image;
  ASSERT_TRUE(bn::png::load_memory(xcf.data(), xcf.size(), image));
  size_t partial = 0;
  for (size_t i = 0; i < want.size(); i += 4) {
    partial += want[i + 3] != 0 && want[i + 3] != 255;
    if (want[i + 3] == 0) continue;  // colour of transparent pixels is arbitrary in the export
    ASSERT_EQ(std::vector<uint8_t>(image.pixels.begin() + i, image.pixels.begin() + i + 4),
              std::vector<uint8_t>(want.begin() + i, want.begin() + i + 4))
        << "pixel " << i / 4 % info.width << "," << i / 4 / info.width;
  }
  for (size_t i = 0; i < want.size(); i += 4) ASSERT_EQ(image.pixels[i + 3], want[i + 3]);
  EXPECT_GT(partial, 100u);
}
#endif

// The zlib and RLE saves of one picture decode alike.
TEST_F(XcfGimp, ZlibAndRleSavesAgree) {
  for (const char* base : {"rgb", "legacy-partial"}) {
    SCOPED_TRACE(base);
    const std::vector<uint8_t> rle = fixture(std::string(base) + "-rle.xcf");
    const std::vector<uint8_t> zlib = fixture(std::string(base) + "-zlib.xcf");
    bn::png::Image a, b;
    ASSERT_TRUE(bn::png::load_memory(rle.data(), rle.size(), a));
    ASSERT_TRUE(bn::png::load_memory(zlib.data(), zlib.size(), b));
    ASSERT_EQ(a.pixels.size(), b.pixels.size());
    EXPECT_EQ(std::vector<uint8_t>(a.pixels.begin(), a.pixels.end()),
              std::vector<uint8_t>(b.pixels.begin(), b.pixels.end()));
  }
}

TEST_F(XcfGimp, HighPrecisionIsRefused) {
  for (const char* name : {"rgb-u16.xcf", "rgb-float.xcf"}) {
    SCOPED_TRACE(name);
    const std::vector<uint8_t> xcf = fixture(name);
    ASSERT_FALSE(xcf.empty());
    bn::png::Image image;
    EXPECT_FALSE(bn::png::load_memory(xcf.data(), xcf.size(), image));
    EXPECT_EQ(leaked(), 0u);
  }
}

// Every cut of a real file fails cleanly or loads; none leaks. (A cut inside the channel data
// after the last tile still loads: those bytes are never read.)
TEST_F(XcfGimp, EveryPrefixOfARealFile) {
  const std::vector<uint8_t> xcf = fixture("grey-rle.xcf");
  ASSERT_FALSE(xcf.empty());
  size_t loaded = 0;
  for (size_t n = 0; n < xcf.size(); n += 7) {
    {
      bn::png::Image image;
      loaded += bn::png::load_memory(xcf.data(), n, image);
    }
    ASSERT_EQ(leaked(), 0u) << n;
  }
  EXPECT_LT(loaded, xcf.size() / 7);
}

}  // namespace
