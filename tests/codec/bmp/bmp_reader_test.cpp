#include <climits>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "codec/bmp/bmp_reader.h"
#include "codec/image.h"
#include "codec/readers.h"
#include "tests/codec/bmp/bmp_build.h"
#include "tests/support/test_support.h"

namespace {

using bmptest::BmpFields;
using bmptest::build;
using bmptest::palette;
using Pixels = std::vector<uint8_t>;

class BmpReader : public bntest::HostTest {
 protected:
  // Decodes through load_memory; on failure checks the Image is empty and every byte returned.
  bool decode(const std::vector<uint8_t>& file, bn::png::Image& image) {
    const uint64_t before = host().stats().live_bytes;
    const bool ok = bn::png::load_memory(file.data(), file.size(), image);
    if (!ok) {
      EXPECT_EQ(image.width, 0u);
      EXPECT_EQ(image.height, 0u);
      EXPECT_EQ(image.pixels.data(), nullptr);
      EXPECT_EQ(host().stats().live_bytes, before);
    }
    return ok;
  }
  Pixels pixels_of(const bn::png::Image& image) {
    return Pixels(image.pixels.data(), image.pixels.data() + image.pixels.size());
  }
};

BmpFields rgb24(int32_t w, int32_t h, Pixels rows) {
  BmpFields f;
  f.width = w;
  f.height = h;
  f.pixels = std::move(rows);
  return f;
}

BmpFields indexed8(uint32_t colours_used, Pixels rows) {
  BmpFields f;
  f.bits = 8;
  f.width = 1;
  f.colours_used = colours_used;
  f.palette = palette({{10, 20, 30}, {40, 50, 60}});
  f.pixels = std::move(rows);
  return f;
}

struct Rejected {
  const char* name;
  std::vector<uint8_t> file;
};

TEST_F(BmpReader, RejectsByHeaderAndDataRules) {
  const Pixels one = {1, 2, 3, 0};
  auto with = [&](auto edit) {
    BmpFields f = rgb24(1, 1, one);
    edit(f);
    return build(f);
  };
  auto truncated = [](std::vector<uint8_t> b, size_t n) {
    b.resize(n);
    return b;
  };
  BmpFields pal_short = indexed8(0, {0, 0, 0, 0});  // 256 entries declared, 2 present
  pal_short.pixel_offset = 54;
  const std::vector<Rejected> cases = {
      {"25 bytes", truncated(with([](BmpFields&) {}), 25)},
      {"header size 20", with([](BmpFields& f) { f.header_size = 20; })},
      {"header size 39", with([](BmpFields& f) { f.header_size = 39; })},
      {"header size 0", with([](BmpFields& f) { f.header_size = 0; })},
      {"header larger than the file", [&] {
         auto b = with([](BmpFields&) {});
         bmptest::put32(b, 14, 4000);
         return b;
       }()},
      {"40-byte header cut at 53 bytes", truncated(with([](BmpFields& f) { f.pixel_offset = 30; }), 53)},
      {"planes 0", with([](BmpFields& f) { f.planes = 0; })},
      {"planes 2", with([](BmpFields& f) { f.planes = 2; })},
      {"core planes 2", with([](BmpFields& f) { f.header_size = 12; f.planes = 2; })},
      {"width 0", with([](BmpFields& f) { f.width = 0; })},
      {"width -1", with([](BmpFields& f) { f.width = -1; })},
      {"height 0", with([](BmpFields& f) { f.height = 0; })},
      {"core width 0", with([](BmpFields& f) { f.header_size = 12; f.width = 0; })},
      {"core height 0", with([](BmpFields& f) { f.header_size = 12; f.height = 0; })},
      {"compression 1 (RLE8)", with([](BmpFields& f) { f.bits = 8; f.compression = 1; })},
      {"compression 2 (RLE4)", with([](BmpFields& f) { f.bits = 4; f.compression = 2; })},
      {"compression 4 (JPEG)", with([](BmpFields& f) { f.compression = 4; })},
      {"compression 5 (PNG)", with([](BmpFields& f) { f.compression = 5; })},
      {"compression 7", with([](BmpFields& f) { f.compression = 7; })},
      {"bit fields beside a 40-byte header, file of 65 bytes",
       truncated(with([](BmpFields& f) { f.bits = 16; f.compression = 3; f.masks = {0x7C00, 0x3E0, 0x1F}; f.pixel_offset = 54; }), 65)},
      {"alpha bit fields beside a 40-byte header, file of 69 bytes",
       truncated(with([](BmpFields& f) { f.bits = 16; f.compression = 6; f.masks = {0x7C00, 0x3E0, 0x1F}; f.pixel_offset = 54; }), 69)},
      {"2 bits per pixel", with([](BmpFields& f) { f.bits = 2; f.palette = palette({{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3}}); })},
      {"0 bits per pixel", with([](BmpFields& f) { f.bits = 0; f.palette = palette({{0, 0, 0}}); })},
      {"48 bits per pixel", with([](BmpFields& f) { f.bits = 48; f.pixels.resize(8); })},
      {"palette of 256 entries does not fit", build(pal_short)},
      {"colours used beyond the file", [] { BmpFields f = indexed8(0xFFFFFFFFu, {0, 0, 0, 0}); return build(f); }()},
      {"core palette does not fit", with([](BmpFields& f) { f.header_size = 12; f.bits = 8; f.pixel_offset = 26; })},
      {"rows one byte short", truncated(with([](BmpFields& f) { f.height = 2; f.pixels = {1, 2, 3, 0, 4, 5, 6, 0}; }), 54 + 7)},
      {"pixel offset at the end", with([](BmpFields& f) { f.pixel_offset = 58; })},
      {"pixel offset beyond the end", with([](BmpFields& f) { f.pixel_offset = 0xFFFFFFFFu; })},
      {"8-bit index 2 with 2 colours", build(indexed8(2, {2, 0, 0, 0}))},
      {"1-bit index 1 with 1 colour", [] {
         BmpFields f;
         f.bits = 1;
         f.width = 2;
         f.colours_used = 1;
         f.palette = palette({{1, 2, 3}});
         f.pixels = {0x40, 0, 0, 0};
         return build(f);
       }()},
      {"4-bit index 3 with 3 colours", [] {
         BmpFields f;
         f.bits = 4;
         f.width = 2;
         f.colours_used = 3;
         f.palette = palette({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
         f.pixels = {0x23, 0, 0, 0};
         return build(f);
       }()},
      {"height -2^31", with([](BmpFields& f) { f.height = INT32_MIN; })},
      {"width 2^31-1", with([](BmpFields& f) { f.width = INT32_MAX; })},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    bn::png::Image image;
    EXPECT_FALSE(decode(c.file, image));
  }
}

TEST_F(BmpReader, HostileSizesAreRefusedBeforeAnythingIsAllocated) {
  for (uint32_t bits : {1u, 8u, 24u, 32u}) {
    SCOPED_TRACE(bits);
    BmpFields f = rgb24(INT32_MAX, -INT32_MAX, {1, 2, 3, 4});
    f.bits = bits;
    f.colours_used = bits <= 8 ? 1 : 0;
    f.palette = bits <= 8 ? palette({{1, 2, 3}}) : Pixels{};
    host().set_budget(1 << 20);
    bn::png::Image image;
    EXPECT_FALSE(decode(build(f), image));
    EXPECT_EQ(host().stats().peak_bytes, 0u);
    EXPECT_EQ(host().stats().refused, 0u);
  }
}

TEST_F(BmpReader, AFailedAllocationFailsTheLoad) {
  host().fail_call(bnhost::Service::Allocate, 1);
  bn::png::Image image;
  EXPECT_FALSE(decode(build(rgb24(1, 1, {1, 2, 3, 0})), image));
}

struct Decoded {
  const char* name;
  std::vector<uint8_t> file;
  uint32_t width;
  uint32_t height;
  Pixels rgba;
};

std::vector<Decoded> pixel_cases() {
  std::vector<Decoded> cases;
  // A core header: 26 bytes of headers and one 4-byte row suffice.
  {
    BmpFields f = rgb24(1, 1, {30, 20, 10, 0});
    f.header_size = 12;
    cases.push_back({"core 24-bit 1x1 in 30 bytes", build(f), 1, 1, {10, 20, 30, 255}});
  }
  {
    // 26 bytes in all: the one row is read from inside the headers (offset 18: the 16-bit
    // width 1 and the first byte of the height 1).
    BmpFields f = rgb24(1, 1, {});
    f.header_size = 12;
    f.pixel_offset = 18;
    cases.push_back({"26-byte core file", build(f), 1, 1, {1, 0, 1, 255}});
    EXPECT_EQ(cases.back().file.size(), 26u);
  }
  {
    BmpFields f = rgb24(1, 2, {1, 2, 3, 0, 4, 5, 6, 0});
    f.header_size = 12;
    cases.push_back({"core rows bottom to top", build(f), 1, 2, {6, 5, 4, 255, 3, 2, 1, 255}});
  }
  {
    BmpFields f;
    f.header_size = 12;
    f.bits = 1;
    f.width = 2;
    f.palette = palette({{1, 2, 3}, {4, 5, 6}}, true);
    f.pixels = {0x40, 0, 0, 0};
    cases.push_back({"core palette of 3-byte entries", build(f), 2, 1, {1, 2, 3, 255, 4, 5, 6, 255}});
  }
  cases.push_back({"height +2: first stored row at the bottom", build(rgb24(1, 2, {1, 2, 3, 0, 4, 5, 6, 0})), 1, 2,
                   {6, 5, 4, 255, 3, 2, 1, 255}});
  cases.push_back({"height -2: first stored row at the top", build(rgb24(1, -2, {1, 2, 3, 0, 4, 5, 6, 0})), 1, 2,
                   {3, 2, 1, 255, 6, 5, 4, 255}});
  cases.push_back({"24-bit width 3, stride 12", build(rgb24(3, -2, {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0,  //
                                                                    9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 0, 0})),
                   3, 2, {3, 2, 1, 255, 6, 5, 4, 255, 9, 8, 7, 255, 7, 8, 9, 255, 4, 5, 6, 255, 1, 2, 3, 255}});
  {
    BmpFields f;
    f.bits = 1;
    f.width = 3;
    f.height = -2;
    f.palette = palette({{0, 0, 0}, {255, 255, 255}});
    f.pixels = {0xA0, 0, 0, 0, 0x5F, 0xFF, 0xFF, 0xFF};  // stride 4; padding bits never read
    cases.push_back({"1-bit width 3, most significant bit first", build(f), 3, 2,
                     {255, 255, 255, 255, 0, 0, 0, 255, 255, 255, 255, 255,  //
                      0, 0, 0, 255, 255, 255, 255, 255, 0, 0, 0, 255}});
  }
  {
    BmpFields f;
    f.bits = 4;
    f.width = 3;
    f.colours_used = 3;
    f.palette = palette({{1, 1, 1}, {2, 2, 2}, {3, 3, 3}}, false, 0x80);
    f.pixels = {0x21, 0x0F, 0, 0};  // the low nibble of byte 1 lies beyond the width
    cases.push_back({"4-bit, high nibble first; palette alpha ignored", build(f), 3, 1,
                     {3, 3, 3, 255, 2, 2, 2, 255, 1, 1, 1, 255}});
  }
  {
    BmpFields f = indexed8(0, {1, 0, 0, 0});
    f.palette.resize(256 * 4, 0xEE);
    cases.push_back({"8-bit, colours used 0 reads 256 entries", build(f), 1, 1, {40, 50, 60, 255}});
  }
  {
    // The palette start is 54, but the pixel offset points into it: both read the same bytes.
    BmpFields f = indexed8(2, {});
    f.pixel_offset = 54;
    f.palette = {1, 0, 0, 0, 9, 8, 7, 0};  // entry 0 = (0,0,1); entry 1 = (7,8,9); pixel byte = 1
    cases.push_back({"palette overlapping the pixel data", build(f), 1, 1, {7, 8, 9, 255}});
  }
  {
    BmpFields f = rgb24(1, 1, {});
    f.pixel_offset = 0;  // the row is "BM" and the low byte of the file size
    cases.push_back({"pixel offset 0", build(f), 1, 1, {54, 'M', 'B', 255}});
  }
  {
    BmpFields f = rgb24(1, 1, {});
    f.pixel_offset = 18;  // the row is the width field: 1, 0, 0
    cases.push_back({"pixel offset inside the headers", build(f), 1, 1, {0, 0, 1, 255}});
  }
  for (uint32_t h : {40u, 52u, 56u, 64u, 108u, 124u, 200u}) {
    BmpFields f = rgb24(1, 1, {30, 20, 10, 0});
    f.header_size = h;
    cases.push_back({"information header sizes", build(f), 1, 1, {10, 20, 30, 255}});
  }
  {
    BmpFields f = rgb24(4, 1, {});
    f.bits = 16;
    f.pixels = {0xFF, 0x7F, 0x00, 0x80, 0x00, 0x40, 0x01, 0x00};
    cases.push_back({"16-bit 5-5-5 default masks, top bit ignored", build(f), 4, 1,
                     {255, 255, 255, 255, 0, 0, 0, 255, 132, 0, 0, 255, 0, 0, 8, 255}});
  }
  {
    BmpFields f = rgb24(4, 1, {});
    f.bits = 16;
    f.compression = 3;
    f.masks = {0xF800, 0x07E0, 0x001F};
    f.pixels = {0x00, 0xF8, 0xE0, 0x07, 0x00, 0x04, 0x1F, 0x00};
    cases.push_back({"16-bit 5-6-5 bit fields", build(f), 4, 1,
                     {255, 0, 0, 255, 0, 255, 0, 255, 0, 130, 0, 255, 0, 0, 255, 255}});
  }
  {
    BmpFields f = rgb24(2, 1, {});
    f.bits = 16;
    f.compression = 6;
    f.masks = {0x0F00, 0x00F0, 0x000F, 0xF000};
    f.pixels = {0x00, 0x00, 0x48, 0xF1};
    cases.push_back({"16-bit 4-4-4-4 with alpha beside a 40-byte header; zero alpha kept", build(f), 2, 1,
                     {0, 0, 0, 0, 17, 68, 136, 255}});
  }
  {
    BmpFields f = rgb24(2, 1, {1, 2, 3, 0, 4, 5, 6, 0});
    f.bits = 32;
    cases.push_back({"32-bit fourth bytes all 0: opaque", build(f), 2, 1, {3, 2, 1, 255, 6, 5, 4, 255}});
  }
  {
    BmpFields f = rgb24(2, 1, {1, 2, 3, 0, 4, 5, 6, 1});
    f.bits = 32;
    cases.push_back({"32-bit one fourth byte 1: alpha kept", build(f), 2, 1, {3, 2, 1, 0, 6, 5, 4, 1}});
  }
  {
    BmpFields f = rgb24(2, 1, {1, 2, 3, 9, 4, 5, 6, 0});
    f.bits = 32;
    f.compression = 3;
    f.masks = {0x00FF0000, 0x0000FF00, 0x000000FF};
    cases.push_back({"32-bit bit fields, 40-byte header: no alpha", build(f), 2, 1, {3, 2, 1, 255, 6, 5, 4, 255}});
  }
  {
    BmpFields f = rgb24(2, 1, {1, 2, 3, 9, 4, 5, 6, 0});
    f.bits = 32;
    f.compression = 3;
    f.header_size = 124;
    f.masks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
    cases.push_back({"32-bit bit fields, 124-byte header: alpha at 66 read", build(f), 2, 1, {3, 2, 1, 9, 6, 5, 4, 0}});
  }
  {
    BmpFields f = rgb24(1, 1, {1, 2, 3, 9});
    f.bits = 32;
    f.compression = 3;
    f.header_size = 52;
    f.masks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};  // the fourth lies outside the header
    cases.push_back({"52-byte header: no alpha mask", build(f), 1, 1, {3, 2, 1, 255}});
  }
  {
    BmpFields f = rgb24(1, 1, {1, 2, 3, 9});
    f.bits = 32;
    f.compression = 3;
    f.header_size = 56;
    f.masks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
    cases.push_back({"56-byte header: alpha mask with compression 3", build(f), 1, 1, {3, 2, 1, 9}});
  }
  {
    BmpFields f = rgb24(1, 1, {1, 2, 3, 9});
    f.bits = 32;
    f.compression = 6;
    f.masks = {0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000};
    cases.push_back({"compression 6 beside a 40-byte header", build(f), 1, 1, {1, 2, 3, 9}});
  }
  {
    BmpFields f = rgb24(1, 1, {0, 0, 0, 0});
    f.bits = 32;
    f.compression = 3;
    f.masks = {0, 0, 0, 0};
    cases.push_back({"32-bit all-zero masks take the defaults and the alpha rule", build(f), 1, 1, {0, 0, 0, 255}});
  }
  {
    // 8 bits with bit fields: the palette starts after the 12 bytes of masks.
    BmpFields f = indexed8(2, {1, 0, 0, 0});
    f.compression = 3;
    f.masks = {1, 2, 4};
    cases.push_back({"8-bit compression 3: palette after the masks", build(f), 1, 1, {40, 50, 60, 255}});
    f.compression = 6;
    f.masks = {1, 2, 4, 8};
    cases.push_back({"8-bit compression 6: palette after four masks", build(f), 1, 1, {40, 50, 60, 255}});
  }
  {
    BmpFields f = rgb24(1, 1, {0xFF, 0xFF, 0xFF, 0xFF});
    f.bits = 32;
    f.compression = 3;
    f.masks = {0xFFC00000, 0x003FF800, 0x000007FF};  // 10-11-11
    cases.push_back({"32-bit 10-11-11 bit fields", build(f), 1, 1, {255, 255, 255, 255}});
  }
  {
    BmpFields f = rgb24(1, 1, {0x05, 0, 0, 0});
    f.bits = 32;
    f.compression = 3;
    f.masks = {0x5, 0x100, 0x200};  // red has a gap: 2 bits, sample 5 -> (5*255+1)/3 = 425 -> low 8 bits 169
    cases.push_back({"masks with gaps keep the formula's low 8 bits", build(f), 1, 1, {169, 0, 0, 255}});
  }
  return cases;
}

TEST_F(BmpReader, DecodesPixelsByTheFormatRules) {
  for (const auto& c : pixel_cases()) {
    SCOPED_TRACE(c.name);
    bn::png::Image image;
    ASSERT_TRUE(decode(c.file, image));
    EXPECT_EQ(image.width, c.width);
    EXPECT_EQ(image.height, c.height);
    EXPECT_EQ(pixels_of(image), c.rgba);
  }
}

TEST_F(BmpReader, OutputOwnsExactlyItsPixels) {
  bn::png::Image image;
  ASSERT_TRUE(decode(build(rgb24(1, 2, {1, 2, 3, 0, 4, 5, 6, 0})), image));
  EXPECT_EQ(image.pixels.size(), 8u);
  EXPECT_EQ(host().stats().live_bytes, image.pixels.capacity());
  bn::png::clear_image(image);
  EXPECT_EQ(host().stats().live_bytes, 0u);
}

TEST(ScaleMaskedSample, Values) {
  using bn::png::scale_masked_sample;
  EXPECT_EQ(scale_masked_sample(31, 0x1F), 255);
  EXPECT_EQ(scale_masked_sample(16, 0x1F), 132);
  EXPECT_EQ(scale_masked_sample(1, 0x1F), 8);
  EXPECT_EQ(scale_masked_sample(0x7C00, 0x7C00), 255);
  EXPECT_EQ(scale_masked_sample(32 << 5, 0x07E0), 130);
  EXPECT_EQ(scale_masked_sample(0x12345678, 0), 0);
  EXPECT_EQ(scale_masked_sample(0xFFFFFFFFu, 0xFFFFFFFFu), 255);
  EXPECT_EQ(scale_masked_sample(0x80000000u, 0xFFFFFFFFu), 128);
  EXPECT_EQ(scale_masked_sample(0x80000000u, 0x80000000u), 255);
  EXPECT_EQ(scale_masked_sample(0xAB00, 0xFF00), 0xAB);
  EXPECT_EQ(scale_masked_sample(5, 5), 169);  // gap: sample 5 over max 3
}

// The prepared converters (byte masks, small-sample tables) against scale_masked_sample on
// every channel of every pixel.
TEST(BmpMaskedRows, PreparedPathsMatchThePlainPath) {
  const std::vector<bn::png::BmpMasks> masks = {
      {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000}, {0x00FF0000, 0x0000FF00, 0x000000FF, 0},
      {0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000}, {0xFF000000, 0x00FF0000, 0x0000FF00, 0x000000FF},
      {0x7C00, 0x03E0, 0x001F, 0},                      {0xF800, 0x07E0, 0x001F, 0},
      {0x0F00, 0x00F0, 0x000F, 0xF000},                 {0x7C00, 0x03E0, 0x001F, 0x8000},
      {0x3FF00000, 0x000FFC00, 0x000003FF, 0xC0000000}, {0xFFE00000, 0x001FFC00, 0x000003FF, 0},
      {0x00000005, 0x00000A00, 0x00F0F000, 0x80000001}, {0xFFFF, 0, 0xFF, 0},
      {0xFFFFFFFF, 0, 0, 0},                            {0x0000FF00, 0, 0x00FF0000, 0x00F00000},
  };
  std::mt19937 rng(5);
  std::vector<uint8_t> src(4 * 67);
  for (auto& b : src) b = static_cast<uint8_t>(rng());
  for (const auto& m : masks) {
    for (uint32_t bits : {16u, 32u}) {
      SCOPED_TRACE(::testing::Message() << std::hex << m.red << " " << m.green << " " << m.blue << " " << m.alpha
                                        << " bits " << std::dec << bits);
      std::vector<uint8_t> fast(4 * 67), plain(4 * 67);
      const bn::png::BmpMaskedRows rows(m, bits);
      EXPECT_EQ(rows.convert(src.data(), 67, fast.data()),
                bn::png::BmpMaskedRows::convert_plain(m, bits, src.data(), 67, plain.data()));
      EXPECT_EQ(fast, plain);
    }
  }
}

TEST(BmpRows, Bgr24MatchesPerByteReading) {
  std::mt19937 rng(24);
  for (uint32_t width : {1u, 2u, 3u, 4u, 5u, 7u, 8u, 64u, 65u}) {
    // The row ends the buffer exactly, so ASan sees any read past the last pixel.
    std::vector<uint8_t> src(3 * width);
    for (auto& b : src) b = static_cast<uint8_t>(rng());
    std::vector<uint8_t> out(4 * width), want;
    bn::png::bmp_row_bgr24(src.data(), width, out.data());
    for (uint32_t x = 0; x < width; x++) want.insert(want.end(), {src[3 * x + 2], src[3 * x + 1], src[3 * x], 255});
    EXPECT_EQ(out, want) << width;
  }
}

}  // namespace
