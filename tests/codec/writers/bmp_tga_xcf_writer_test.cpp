#include <cstring>
#include <functional>
#include <map>
#include <string>

#include "codec/image.h"
#include "codec/refusal.h"
#include "runtime/bnfs.h"
#include "tests/codec/file_layer_hooks.h"
#include "tests/codec/writers/writer_support.h"

namespace {

using namespace writertest;

using Writers = HookedHostTest;

void put_le32(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; i++) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void put_le16(Bytes& b, uint16_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
void put_be32(Bytes& b, uint32_t v) {
  for (int i = 3; i >= 0; i--) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

TEST_F(Writers, BmpOfOnePixelIs126Bytes) {
  const uint8_t px[4] = {10, 20, 30, 40};
  ASSERT_TRUE(bn::png::save_bmp_rgba8_file("one.bmp", px, 1, 1));
  Bytes e = {'B', 'M'};
  put_le32(e, 126);
  put_le32(e, 0);
  put_le32(e, 122);
  put_le32(e, 108);
  put_le32(e, 1);
  put_le32(e, 0xFFFFFFFFu);  // -1: top row first
  put_le16(e, 1);
  put_le16(e, 32);
  put_le32(e, 3);
  put_le32(e, 4);
  put_le32(e, 2835);
  put_le32(e, 2835);
  put_le32(e, 0);
  put_le32(e, 0);
  put_le32(e, 0x00FF0000u);
  put_le32(e, 0x0000FF00u);
  put_le32(e, 0x000000FFu);
  put_le32(e, 0xFF000000u);
  put_le32(e, 0x73524742u);
  e.resize(122, 0);
  for (uint8_t b : {30, 20, 10, 40}) e.push_back(b);
  EXPECT_EQ(stored("one.bmp"), e);
}

TEST_F(Writers, BmpAndTgaStoreTheTopRowFirstAsBgra) {
  // 2 x 2: top row red, green; bottom row blue, transparent white.
  const Bytes px = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 1, 255, 255, 255, 0};
  const Bytes bgra = {0, 0, 255, 255, 0, 255, 0, 128, 255, 0, 0, 1, 255, 255, 255, 0};
  ASSERT_TRUE(bn::png::save_bmp_rgba8_file("s.bmp", px.data(), 2, 2));
  ASSERT_TRUE(bn::png::save_tga_rgba8_file("s.tga", px.data(), 2, 2));
  Bytes bmp = stored("s.bmp");
  Bytes tga = stored("s.tga");
  ASSERT_EQ(bmp.size(), 122u + 16);
  ASSERT_EQ(tga.size(), 18u + 16 + 26);
  EXPECT_EQ(Bytes(bmp.begin() + 122, bmp.end()), bgra);
  EXPECT_EQ(Bytes(tga.begin() + 18, tga.end() - 26), bgra);
  EXPECT_EQ(le32(&bmp[22]), static_cast<uint32_t>(-2));
}

TEST_F(Writers, TgaOfOnePixelIs48Bytes) {
  const uint8_t px[4] = {10, 20, 30, 40};
  ASSERT_TRUE(bn::png::save_tga_rgba8_file("one.tga", px, 1, 1));
  Bytes e = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 32, 0x28, 30, 20, 10, 40};
  put_le32(e, 0);
  put_le32(e, 0);
  for (char c : std::string("TRUEVISION-XFILE.")) e.push_back(static_cast<uint8_t>(c));
  e.push_back(0);
  ASSERT_EQ(e.size(), 48u);
  Bytes file = stored("one.tga");
  EXPECT_EQ(file, e);
  EXPECT_EQ(bn::png::detect_format(file.data(), file.size()), bn::png::Tga);
}

// The header and layer of the 1 x 1 file, field by field, as GIMP lays them out.
TEST_F(Writers, XcfOfOnePixelIs189Bytes) {
  const uint8_t px[4] = {10, 20, 30, 40};
  ASSERT_TRUE(bn::png::save_xcf_rgba8_file("one.xcf", px, 1, 1));
  Bytes e;
  for (char c : std::string("gimp xcf v003")) e.push_back(static_cast<uint8_t>(c));
  e.push_back(0);
  for (uint32_t v : {1u, 1u, 0u, 17u, 1u}) put_be32(e, v);
  e.push_back(0);
  for (uint32_t v : {0u, 0u, 59u, 0u, 0u, 0u, 1u, 1u, 1u, 6u}) put_be32(e, v);
  for (char c : std::string("Layer")) e.push_back(static_cast<uint8_t>(c));
  e.push_back(0);
  for (uint32_t v : {6u, 4u, 255u, 7u, 4u, 0u, 8u, 4u, 1u, 15u, 8u, 0u, 0u, 0u, 0u, 149u, 0u, 1u, 1u, 4u, 169u,
                     0u, 1u, 1u, 185u, 0u}) {
    put_be32(e, v);
  }
  for (uint8_t b : {10, 20, 30, 40}) e.push_back(b);
  ASSERT_EQ(e.size(), 189u);
  EXPECT_EQ(stored("one.xcf"), e);
}

TEST_F(Writers, XcfSizesAndTileOffsets) {
  struct Case {
    int width, height;
    size_t size;
    size_t tiles;
    uint32_t first_tile;
  };
  const std::vector<Case> cases = {
      {1, 1, 189, 1, 185}, {3, 2, 209, 1, 185}, {64, 64, 16569, 1, 185},
      {65, 1, 189 + 4 + 4 * 64, 2, 189}, {70, 65, 18397, 4, 197},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    Bytes px = random_pixels(c.width, c.height, 3);
    ASSERT_TRUE(bn::png::save_xcf_rgba8_file("t.xcf", px.data(), c.width, c.height));
    Bytes f = stored("t.xcf");
    ASSERT_EQ(f.size(), c.size);
    EXPECT_EQ(be32(&f[177]), c.first_tile);
    EXPECT_EQ(be32(&f[177 + 4 * c.tiles]), 0u);
    // Every tile holds its rows of its columns, in tile order, with no gaps.
    const size_t tiles_x = (c.width + 63) / 64;
    uint32_t expect_offset = c.first_tile;
    for (size_t t = 0; t < c.tiles; t++) {
      size_t x0 = (t % tiles_x) * 64, y0 = (t / tiles_x) * 64;
      size_t tw = std::min<size_t>(64, c.width - x0), th = std::min<size_t>(64, c.height - y0);
      uint32_t off = be32(&f[177 + 4 * t]);
      ASSERT_EQ(off, expect_offset);
      for (size_t y = 0; y < th; y++) {
        const uint8_t* src = &px[((y0 + y) * c.width + x0) * 4];
        ASSERT_TRUE(std::equal(src, src + tw * 4, f.begin() + off + y * tw * 4));
      }
      expect_offset += static_cast<uint32_t>(tw * th * 4);
    }
    EXPECT_EQ(expect_offset, f.size());
  }
}


TEST_F(Writers, BadArgumentsCreateNoFile) {
  const uint8_t px[4] = {1, 2, 3, 4};
  for (const Format& f : kFormats) {
    SCOPED_TRACE(f.ext);
    bntest::hooks().record = true;
    EXPECT_FALSE(f.save(nullptr, px, 1, 1));
    EXPECT_FALSE(f.save("a", nullptr, 1, 1));
    EXPECT_FALSE(f.save("a", px, 0, 1));
    EXPECT_FALSE(f.save("a", px, 1, -1));
    EXPECT_FALSE(f.save("a", px, -3, 0));
    EXPECT_TRUE(bntest::hooks().calls.empty());
    EXPECT_TRUE(host().file_names().empty());
  }
}

// Sizes the format or the host's 32-bit file sizes cannot hold: refused before a file is opened
// and before the pixels are read or any buffer is taken (the pixel pointer here holds 4 bytes).
TEST_F(Writers, OversizedPicturesAreRefusedUpFront) {
  const uint8_t px[4] = {1, 2, 3, 4};
  struct Case {
    const char* what;
    Saver save;
    int width, height;
    const char* reason;  // the writer's refusal, as bn_last_refusal's text gives it
  };
  const std::string too_large = std::string(": ") + bn::png::kFileTooLarge;
  const std::vector<Case> cases = {
      {"BMP of 2^32 pixel bytes", bn::png::save_bmp_rgba8_file, 32768, 32768, "bmp"},
      {"TGA wider than 65535", bn::png::save_tga_rgba8_file, 65536, 1, "tga: width or height above 65535"},
      {"TGA taller than 65535", bn::png::save_tga_rgba8_file, 1, 65536, "tga: width or height above 65535"},
      {"TGA file beyond 2^32 bytes", bn::png::save_tga_rgba8_file, 65535, 65535, "tga"},
      {"XCF with too many tiles", bn::png::save_xcf_rgba8_file, 2147483647, 2147483647, "xcf"},
      {"XCF file reaching 2^32 bytes", bn::png::save_xcf_rgba8_file, 32768, 32768, "xcf"},
      {"PNG file beyond 2^32 bytes", bn::png::save_png_rgba8_file, 32768, 32768, "png"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    uint64_t calls = host().stats().allocate_calls;
    bntest::hooks().record = true;
    EXPECT_FALSE(c.save("big", px, c.width, c.height));
    EXPECT_TRUE(bntest::hooks().calls.empty());
    EXPECT_EQ(host().stats().allocate_calls, calls);
    EXPECT_FALSE(host().has_file("big"));
    const std::string want = std::strchr(c.reason, ':') != nullptr ? c.reason : c.reason + too_large;
    EXPECT_EQ(bntest::last_refusal_text(), want);
  }
  // The largest XCF that fits: 4 x W x H + 4N + 181 just under 2^32 is accepted by the size
  // rule (its buffer is then refused by the budget here, still before any file).
  host().set_budget(1 << 20);
  EXPECT_FALSE(bn::png::save_xcf_rgba8_file("big", px, 32767, 32760));
  EXPECT_EQ(host().stats().largest_request, 181u + 4 * 512 * 512 + 4ull * 32767 * 32760);
  EXPECT_FALSE(host().has_file("big"));
  EXPECT_EQ(bntest::last_refusal_text(),
            "xcf: allocation refused: " + std::to_string(host().stats().largest_request) + " bytes");
}

// Each writer records its refusals for bn_last_refusal as the readers do: a buffer the host
// refuses names its size; a store that fails is the file layer's to tell (bn_errno), not a
// refusal; a save that succeeds leaves no record behind.
TEST_F(Writers, RefusalsAreRecordedAndASuccessClearsThem) {
  const Bytes px = gradient_pixels(300, 300);
  // What each asks for first: its whole file. PNG: signature, IHDR, 6 stored blocks of
  // filtered rows in 2 IDAT chunks, IEND; XCF: 181 bytes, 25 tile offsets, the pixels; BMP:
  // the 122 bytes of headers and the pixels; TGA: the 18-byte header, the pixels, the footer.
  const std::map<std::string, uint64_t> first_request = {
      {"png", 8 + 25 + (2 + 6 * 5 + 300 * 1201 + 4) + 2 * 12 + 12},
      {"bmp", 122 + 300 * 300 * 4},
      {"tga", 18 + 300 * 300 * 4 + 26},
      {"xcf", 181 + 25 * 4 + 300 * 300 * 4}};
  for (const Format& f : kFormats) {
    SCOPED_TRACE(f.ext);
    host().fail_call(bnhost::Service::Allocate, 1);
    EXPECT_FALSE(f.save("m", px.data(), 300, 300));
    EXPECT_EQ(bntest::last_refusal_text(),
              std::string(f.ext) + ": allocation refused: " + std::to_string(first_request.at(f.ext)) + " bytes");
    host().clear_failures();
    host().fail_call(bnhost::Service::Store, 1);
    bn_errno = 0;
    EXPECT_FALSE(f.save("m", px.data(), 300, 300));
    EXPECT_EQ(bn_last_refusal(), nullptr);
    EXPECT_EQ(bn_errno, 5);
    EXPECT_TRUE(f.save("m", px.data(), 300, 300));
    EXPECT_EQ(bn_last_refusal(), nullptr);
  }
}

// Each writer builds its whole file first and hands it to the file layer in one write, which
// the stream takes over (the file held once, at its exact size): at a short write, a close,
// false, and nothing stored.
TEST_F(Writers, ShortWritesStopTheWriterAndCloseTheFile) {
  Bytes px = gradient_pixels(3, 2);
  struct Case {
    const char* name;
    Saver save;
    std::vector<std::string> writes;  // the full sequence of fwrite sizes
  };
  const std::vector<Case> cases = {
      {"bmp", bn::png::save_bmp_rgba8_file, {"fwrite_owned 146"}},
      {"tga", bn::png::save_tga_rgba8_file, {"fwrite_owned 68"}},
      {"xcf", bn::png::save_xcf_rgba8_file, {"fwrite_owned 209"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bntest::reset_hooks();
    bntest::hooks().record = true;
    ASSERT_TRUE(c.save("w", px.data(), 3, 2));
    std::vector<std::string> full = {"fopen wb"};
    full.insert(full.end(), c.writes.begin(), c.writes.end());
    full.push_back("fclose");
    EXPECT_EQ(bntest::hooks().calls, full);
    size_t written_before = 0;
    for (size_t nth = 1; nth <= c.writes.size(); nth++) {
      SCOPED_TRACE(nth);
      host().remove_file("w");
      bntest::reset_hooks();
      bntest::hooks().record = true;
      bntest::hooks().short_fwrite = static_cast<int>(nth);
      EXPECT_FALSE(c.save("w", px.data(), 3, 2));
      std::vector<std::string> expect(full.begin(), full.begin() + 1 + nth);
      expect.push_back("fclose");
      EXPECT_EQ(bntest::hooks().calls, expect);
      EXPECT_EQ(stored("w").size(), written_before);
      written_before += std::stoul(c.writes[nth - 1].substr(c.writes[nth - 1].rfind(' ') + 1));
    }
  }
}

TEST_F(Writers, FailingCloseIsFalseAndStoresNothing) {
  Bytes px = gradient_pixels(5, 3);
  for (const Format& f : kFormats) {
    SCOPED_TRACE(f.ext);
    host().fail_call(bnhost::Service::Store, 1);
    EXPECT_FALSE(f.save("c", px.data(), 5, 3));
    EXPECT_FALSE(host().has_file("c"));
    // A failed open: false as well.
    bntest::reset_hooks();
    bntest::hooks().fail_fopen = 1;
    EXPECT_FALSE(f.save("c", px.data(), 5, 3));
    EXPECT_FALSE(host().has_file("c"));
    bntest::reset_hooks();
  }
}

TEST_F(Writers, SaveRgba8FileWritesPngWhateverTheName) {
  const uint8_t red[4] = {255, 0, 0, 255};
  ASSERT_TRUE(bn::png::save_rgba8_file("picture.bmp", red, 1, 1));
  ASSERT_TRUE(bn::png::save_png_rgba8_file("picture.png", red, 1, 1));
  EXPECT_EQ(stored("picture.bmp"), stored("picture.png"));
  EXPECT_EQ(stored("picture.bmp").size(), 73u);
}

}  // namespace
