#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "codec/image.h"
#include "codec/readers.h"
#include "codec/tga/tga_reader.h"
#include "tests/codec/tga/tga_build.h"
#include "tests/support/test_support.h"

namespace {

using Bytes = std::vector<uint8_t>;

using tgatest::build;
using tgatest::mapped;
using tgatest::truecolour;
using tgatest::TgaFields;
using tgatest::with_footer;

class TgaReader : public bntest::HostTest {
 protected:
  bool decode(const Bytes& file, bn::png::Image& image) {
    const uint64_t before = host().stats().live_bytes;
    const bool ok = bn::png::load_tga_memory(file.data(), file.size(), image);
    if (!ok) {
      EXPECT_EQ(image.width, 0u);
      EXPECT_EQ(image.height, 0u);
      EXPECT_EQ(image.pixels.data(), nullptr);
      EXPECT_EQ(host().stats().live_bytes, before);
    }
    return ok;
  }
};

struct Decoded {
  const char* name;
  Bytes file;
  uint32_t width;
  uint32_t height;
  Bytes rgba;
};

std::vector<Decoded> pixel_cases() {
  std::vector<Decoded> c;
  c.push_back({"1x1 24-bit", build(truecolour(1, 1, 0, {30, 20, 10})), 1, 1, {10, 20, 30, 255}});
  // 2x2 stored pixels A B / C D (A first); grey values 1 2 3 4.
  const Bytes abcd = {1, 2, 3, 4};
  auto grey = [&](uint8_t descriptor) {
    TgaFields f = truecolour(2, 2, descriptor, abcd);
    f.image_type = 3;
    f.depth = 8;
    return build(f);
  };
  auto g = [](std::initializer_list<uint8_t> v) {
    Bytes out;
    for (uint8_t x : v) out.insert(out.end(), {x, x, x, 255});
    return out;
  };
  c.push_back({"descriptor 0: first pixel bottom-left", grey(0x00), 2, 2, g({3, 4, 1, 2})});
  c.push_back({"descriptor 0x20: top-left", grey(0x20), 2, 2, g({1, 2, 3, 4})});
  c.push_back({"descriptor 0x30: top-right", grey(0x30), 2, 2, g({2, 1, 4, 3})});
  c.push_back({"descriptor 0x10: bottom-right", grey(0x10), 2, 2, g({4, 3, 2, 1})});
  {
    TgaFields f = truecolour(4, 1, 0x01, {0xFF, 0x7F, 0xFF, 0xFF, 0x00, 0x40, 0x01, 0x80});
    f.depth = 16;
    c.push_back({"16-bit, 1 attribute bit: bit 15 is alpha; 16 -> 131", build(f), 4, 1,
                 {255, 255, 255, 0, 255, 255, 255, 255, 131, 0, 0, 0, 0, 0, 8, 255}});
    f.descriptor = 0;
    c.push_back({"16-bit, no attribute bits: opaque", build(f), 4, 1,
                 {255, 255, 255, 255, 255, 255, 255, 255, 131, 0, 0, 255, 0, 0, 8, 255}});
    f.depth = 15;
    f.descriptor = 1;
    c.push_back({"15-bit: always opaque", build(f), 4, 1,
                 {255, 255, 255, 255, 255, 255, 255, 255, 131, 0, 0, 255, 0, 0, 8, 255}});
  }
  {
    TgaFields f = truecolour(2, 1, 0, {1, 2, 3, 0, 4, 5, 6, 7});
    f.depth = 32;
    c.push_back({"32-bit alpha used without attribute bits", build(f), 2, 1, {3, 2, 1, 0, 6, 5, 4, 7}});
  }
  {
    TgaFields f = truecolour(2, 1, 0x20, {9, 200, 8, 0});
    f.image_type = 3;
    f.depth = 16;
    c.push_back({"grey with alpha", build(f), 2, 1, {9, 9, 9, 200, 8, 8, 8, 0}});
  }
  c.push_back({"first index 2: indices 2..5 select entries 0..3", build(mapped(2, 4, {2, 5, 3})), 3, 1,
               {0, 1, 2, 255, 30, 31, 32, 255, 10, 11, 12, 255}});
  {
    TgaFields f = mapped(300, 2, {});
    f.depth = 16;
    f.width = 2;
    f.data = {0x2D, 0x01, 0x2C, 0x01};  // 301, 300
    c.push_back({"16-bit indices", build(f), 2, 1, {10, 11, 12, 255, 0, 1, 2, 255}});
  }
  {
    TgaFields f = mapped(0, 2, {0, 1});
    f.map_entry_bits = 32;
    f.map = {3, 2, 1, 0, 6, 5, 4, 128};
    c.push_back({"32-bit map entries carry alpha", build(f), 2, 1, {1, 2, 3, 0, 4, 5, 6, 128}});
    f.map_entry_bits = 16;
    f.map = {0x00, 0x40, 0xFF, 0x7F};
    c.push_back({"16-bit map entries: 5-5-5, opaque", build(f), 2, 1, {131, 0, 0, 255, 255, 255, 255, 255}});
    f.map_entry_bits = 15;
    f.map = {0x00, 0xC0, 0xFF, 0xFF};
    c.push_back({"15-bit map entries: bit 15 ignored", build(f), 2, 1, {131, 0, 0, 255, 255, 255, 255, 255}});
  }
  {
    TgaFields f = truecolour(1, 1, 0, {30, 20, 10});
    f.map_type = 1;
    f.map_length = 2;
    f.map_entry_bits = 16;
    f.map = {1, 2, 3, 4};
    c.push_back({"true colour with a colour map: map skipped", build(f), 1, 1, {10, 20, 30, 255}});
  }
  {
    TgaFields f = truecolour(1, 1, 0, {30, 20, 10});
    f.id_length = 255;
    c.push_back({"255-byte id skipped", build(f), 1, 1, {10, 20, 30, 255}});
  }
  // Run-length data.
  {
    TgaFields f = truecolour(4, 1, 0, {0x83, 7, 8, 9});
    f.image_type = 10;
    c.push_back({"run packet 0x83 writes 4 pixels", build(f), 4, 1,
                 {9, 8, 7, 255, 9, 8, 7, 255, 9, 8, 7, 255, 9, 8, 7, 255}});
    f.data = {0x83, 7, 8, 9, 0xFF, 0xFF, 0xFF, 0xFF};
    c.push_back({"bytes after the last packet ignored", build(f), 4, 1,
                 {9, 8, 7, 255, 9, 8, 7, 255, 9, 8, 7, 255, 9, 8, 7, 255}});
    f.width = 2;
    f.data = {0x01, 1, 2, 3, 4, 5, 6};
    c.push_back({"raw packet 0x01 writes 2", build(f), 2, 1, {3, 2, 1, 255, 6, 5, 4, 255}});
  }
  {
    // 3x2, top-down, mirrored: a raw packet of 2 then a run of 3 crossing the row, then a raw of 1.
    TgaFields f = truecolour(3, 2, 0x30, {0x01, 1, 2, 0x82, 3, 0x00, 4});
    f.image_type = 11;
    f.depth = 8;
    c.push_back({"packets crossing rows, mirrored", build(f), 3, 2, g({3, 2, 1, 4, 3, 3})});
    f.descriptor = 0;
    c.push_back({"packets crossing rows, bottom-left", build(f), 3, 2, g({3, 3, 4, 1, 2, 3})});
  }
  {
    TgaFields f = mapped(2, 4, {0x81, 3, 0x00, 5}, 9);
    f.width = 3;
    c.push_back({"run-length colour-mapped", build(f), 3, 1, {10, 11, 12, 255, 10, 11, 12, 255, 30, 31, 32, 255}});
  }
  {
    // A footer decides the format; the header still describes the picture.
    TgaFields f = truecolour(1, 1, 0, {30, 20, 10});
    c.push_back({"with a TGA 2.0 footer", with_footer(build(f)), 1, 1, {10, 20, 30, 255}});
  }
  return c;
}

TEST_F(TgaReader, DecodesPixelsByTheFormatRules) {
  for (const auto& c : pixel_cases()) {
    SCOPED_TRACE(c.name);
    bn::png::Image image;
    ASSERT_TRUE(decode(c.file, image));
    EXPECT_EQ(image.width, c.width);
    EXPECT_EQ(image.height, c.height);
    EXPECT_EQ(Bytes(image.pixels.begin(), image.pixels.end()), c.rgba);
  }
}

TEST_F(TgaReader, LoadMemoryRoutesToTheReader) {
  bn::png::Image image;
  const Bytes file = build(truecolour(1, 1, 0, {30, 20, 10}));
  ASSERT_TRUE(bn::png::load_memory(file.data(), file.size(), image));
  EXPECT_EQ(Bytes(image.pixels.begin(), image.pixels.end()), (Bytes{10, 20, 30, 255}));
}

struct Rejected {
  const char* name;
  Bytes file;
};

TEST_F(TgaReader, Rejections) {
  auto rle = [](uint16_t w, Bytes data) {
    TgaFields f = truecolour(w, 1, 0, std::move(data));
    f.image_type = 10;
    return f;
  };
  auto cut = [](Bytes b, size_t n) {
    b.resize(n);
    return b;
  };
  const std::vector<Rejected> cases = {
      {"not TGA at all", Bytes(18, 0)},
      {"uncompressed data one byte short", build(truecolour(2, 1, 0, {1, 2, 3, 4, 5}))},
      {"index 1 below first index 2", build(mapped(2, 4, {1}))},
      {"index 6 at first + length", build(mapped(2, 4, {6}))},
      {"run-length index out of range", build(mapped(2, 4, {0x80, 6}, 9))},
      {"colour map does not fit", cut(build(mapped(0, 200, {0})), 18 + 3 * 100)},
      {"run packet 0x84 for 4 pixels", build(rle(4, {0x84, 1, 2, 3}))},
      {"raw packet overrunning the pixel count", build(rle(1, {0x01, 1, 2, 3, 4, 5, 6}))},
      {"stream ends before the last pixel", build(rle(4, {0x82, 1, 2, 3}))},
      {"run value cut short", build(rle(4, {0x83, 1, 2}))},
      {"raw values cut short", build(rle(2, {0x01, 1, 2, 3, 4, 5}))},
      {"footer with width 0", with_footer(build(truecolour(0, 1, 0, {1, 2, 3})))},
      {"footer with image type 0", [] {
         TgaFields f = truecolour(4, 4, 0, {});
         f.image_type = 0;
         return with_footer(build(f));
       }()},
      {"footer with a 24-bit grey depth", [] {
         TgaFields f = truecolour(1, 1, 0, {1, 2, 3});
         f.image_type = 3;
         return with_footer(build(f));
       }()},
      {"footer, colour-mapped without a map", [] {
         TgaFields f = truecolour(1, 1, 0, {0});
         f.image_type = 1;
         f.depth = 8;
         return with_footer(build(f));
       }()},
      {"footer, colour map of 8-bit entries", [] {
         TgaFields f = mapped(0, 1, {0});
         f.map_entry_bits = 8;
         f.map = {0};
         return with_footer(build(f));
       }()},
      {"footer, id field beyond the end", [] {
         TgaFields f = truecolour(1, 1, 0, {});
         f.id_length = 200;
         Bytes b = build(f);
         b.resize(18);
         return with_footer(b);
       }()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    bn::png::Image image;
    EXPECT_FALSE(decode(c.file, image));
  }
}

// 30 bytes claiming 65535 x 65535 pixels must not make the reader ask for 17 GB.
TEST_F(TgaReader, HostileSizesAreRefusedWithASmallPeak) {
  const std::vector<std::pair<uint8_t, uint8_t>> kinds = {{2, 32}, {10, 32}, {3, 8}, {11, 8}, {9, 8}, {1, 8}};
  for (auto [type, depth] : kinds) {
    SCOPED_TRACE(::testing::Message() << "type " << int(type) << " depth " << int(depth));
    TgaFields f = truecolour(65535, 65535, 0, Bytes(12 - (type % 8 == 1 ? 3 : 0), 0xFF));
    f.image_type = type;
    f.depth = depth;
    if (type % 8 == 1) {
      f.map_type = 1;
      f.map_length = 1;
      f.map_entry_bits = 24;
      f.map = {1, 2, 3};
    }
    const Bytes file = build(f);
    ASSERT_EQ(file.size(), 30u);
    host().set_budget(256u << 20);
    bn::png::Image image;
    EXPECT_FALSE(decode(file, image));
    EXPECT_EQ(host().stats().peak_bytes, 0u);
    EXPECT_EQ(host().stats().refused, 0u);
  }
}

// The early size check uses the best expansion of run packets exactly: a stream of full run
// packets that just fills the picture must still decode.
TEST_F(TgaReader, BestCaseRunLengthStreamIsAccepted) {
  TgaFields f = truecolour(256, 2, 0, {});
  f.image_type = 11;
  f.depth = 8;
  for (int i = 0; i < 4; i++) {
    f.data.push_back(0xFF);
    f.data.push_back(static_cast<uint8_t>(i));
  }
  bn::png::Image image;
  ASSERT_TRUE(decode(build(f), image));
  EXPECT_EQ(image.pixels[0], 2);                     // top row holds the second stored row
  EXPECT_EQ(image.pixels[4 * (256 + 128)], 1);       // bottom row, second half
  f.height = 3;                                      // 768 pixels from 8 bytes: impossible
  bn::png::Image again;
  EXPECT_FALSE(decode(build(f), again));
}

TEST_F(TgaReader, AFailedAllocationFailsTheLoad) {
  for (uint64_t nth : {1u, 2u}) {
    host().fail_call(bnhost::Service::Allocate, nth);
    bn::png::Image image;
    EXPECT_FALSE(decode(build(mapped(0, 2, {1, 0})), image));
    host().clear_failures();
  }
}

// Uncompressed data decoded as one stream and as run-length raw packets of every length must
// give the same picture, for every converter and origin.
TEST_F(TgaReader, RawPacketsMatchUncompressedData) {
  std::mt19937 rng(53);
  const std::vector<std::pair<uint8_t, uint8_t>> kinds = {{2, 15}, {2, 16}, {2, 24}, {2, 32}, {3, 8}, {3, 16}, {1, 8}};
  for (auto [type, depth] : kinds) {
    for (uint8_t descriptor : {0x00, 0x01, 0x10, 0x20, 0x30}) {
      SCOPED_TRACE(::testing::Message() << int(type) << "/" << int(depth) << "/" << int(descriptor));
      const uint16_t w = 37, h = 5;
      const uint32_t bpp = (depth + 7) / 8;
      TgaFields f = truecolour(w, h, descriptor, {});
      f.image_type = type;
      f.depth = depth;
      if (type == 1) {
        f = mapped(0, 256, {}, 1);
        f.width = w;
        f.height = h;
        f.descriptor = descriptor;
      }
      for (uint32_t i = 0; i < w * h * bpp; i++) f.data.push_back(static_cast<uint8_t>(rng()));
      bn::png::Image plain;
      ASSERT_TRUE(decode(build(f), plain));
      TgaFields g = f;
      g.image_type = type + 8;
      g.data.clear();
      size_t at = 0, len = 1;
      while (at < f.data.size()) {
        const size_t n = std::min(len, (f.data.size() - at) / bpp);
        g.data.push_back(static_cast<uint8_t>(n - 1));
        g.data.insert(g.data.end(), f.data.begin() + at, f.data.begin() + at + n * bpp);
        at += n * bpp;
        len = len % 128 + 1;
      }
      bn::png::Image packed;
      ASSERT_TRUE(decode(build(g), packed));
      EXPECT_TRUE(std::equal(plain.pixels.begin(), plain.pixels.end(), packed.pixels.begin()));
    }
  }
}

TEST(TgaScale5, RoundsDown) {
  EXPECT_EQ(bn::png::tga_scale5(16), 131);
  EXPECT_EQ(bn::png::tga_scale5(31), 255);
  EXPECT_EQ(bn::png::tga_scale5(1), 8);
  for (uint32_t v = 0; v < 32; v++) EXPECT_EQ(bn::png::tga_scale5(v), v * 255 / 31);
}

}  // namespace

namespace {

// Each form of the 32-bit conversion against the definition, a pixel at a time: counts from
// one register of the widest form up past several steps (every remainder of a step), on random
// bytes, with the bytes around the output untouched; and bgra32_to_rgba8 itself on every count
// from 0, below the forms' minimum too.
TEST(TgaSwap32, EveryFormMatchesTheDefinition) {
  std::mt19937 rng(32);
  Bytes src(4 * 300);
  for (auto& b : src) b = static_cast<uint8_t>(rng());
  auto definition = [&](size_t count) {
    Bytes want(4 * count + 8, 0xEE);
    for (size_t i = 0; i < count; i++) {
      want[4 * i] = src[4 * i + 2];
      want[4 * i + 1] = src[4 * i + 1];
      want[4 * i + 2] = src[4 * i];
      want[4 * i + 3] = src[4 * i + 3];
    }
    return want;
  };
  bntest::for_each_variant(bn::png::kSwap32Variants, [&](const auto& v) {
    for (size_t count = bn::png::kSwap32MinPixels; count <= 300; count++) {
      Bytes got(4 * count + 8, 0xEE);
      v.fn(src.data(), count, got.data());
      ASSERT_EQ(got, definition(count)) << "count " << count;
    }
  });
  for (size_t count = 0; count <= 40; count++) {
    Bytes got(4 * count + 8, 0xEE);
    bn::png::bgra32_to_rgba8(src.data(), count, got.data());
    ASSERT_EQ(got, definition(count)) << "count " << count;
  }
}

}  // namespace
