#include <cstring>
#include <string>
#include <vector>

#include "codec/image.h"
#include "tests/support/test_support.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// A valid 2 x 1 TGA with the 2.0 footer: red then half-transparent blue, top row first.
Bytes tga_2x1() {
  Bytes b = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 1, 0, 32, 0x28, 0, 0, 255, 255, 255, 0, 0, 128};
  Bytes footer(8, 0);
  Bytes t = text("TRUEVISION-XFILE.");
  footer.insert(footer.end(), t.begin(), t.end());
  footer.push_back(0);
  b.insert(b.end(), footer.begin(), footer.end());
  return b;
}

Bytes with_prefix(const Bytes& prefix, Bytes b) {
  std::copy(prefix.begin(), prefix.end(), b.begin());
  return b;
}

// A file written by one of the library's writers, taken from the simulated store.
Bytes written(bool (*save)(const char*, const uint8_t*, int, int), const Bytes& rgba, int w, int h) {
  EXPECT_TRUE(save("sample", rgba.data(), w, h));
  auto f = bnhost::SimHost::instance().file("sample");
  bnhost::SimHost::instance().remove_file("sample");
  return f ? *f : Bytes();
}

class LoadMemory : public bntest::HostTest {};

// One table of buffers and what load_memory makes of them. The prefixes are chosen so that the
// buffer would pass a later format test (a valid TGA footer at the end): the first match
// decides, and the chosen reader's failure is final.
TEST_F(LoadMemory, ChoosesExactlyOneReader) {
  const Bytes png_sig = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
  const Bytes rgba = {255, 0, 0, 255, 0, 0, 255, 128};
  Bytes png = written(bn::png::save_png_rgba8_file, rgba, 2, 1);
  Bytes damaged_png = png;
  damaged_png[30] ^= 0x01;  // inside IHDR: its CRC no longer matches
  Bytes xcf_header = text("gimp xcf v003");
  xcf_header.push_back(0);
  struct Case {
    std::string name;
    Bytes data;
    bool loads;
  };
  std::vector<Case> cases = {
      {"one byte", {0x89}, false},
      {"the bare PNG signature", png_sig, false},
      {"a PNG from the writer", png, true},
      {"a damaged PNG is not retried as TGA", damaged_png, false},
      {"PNG signature then a TGA footer", with_prefix(png_sig, tga_2x1()), false},
      {"a BMP from the writer", written(bn::png::save_bmp_rgba8_file, rgba, 2, 1), true},
      {"BM alone", text("BM"), false},
      {"BM then a TGA footer", with_prefix(text("BM"), tga_2x1()), false},
      {"a TGA", tga_2x1(), true},
      {"a TGA from the writer", written(bn::png::save_tga_rgba8_file, rgba, 2, 1), true},
      {"an XCF from the writer", written(bn::png::save_xcf_rgba8_file, rgba, 2, 1), true},
      {"gimp xcf in 13 bytes is no XCF", text("gimp xcf v00"), false},
      {"unrecognised bytes", text("just some text, nothing more"), false},
  };
  // "gimp xcf " in 14 to 29 bytes: XCF, too short for its reader, TGA never tried (from 26
  // bytes on these end in a TGA footer).
  for (size_t n = 14; n <= 29; n++) {
    Bytes b(n, 0);
    std::copy(xcf_header.begin(), xcf_header.end(), b.begin());
    if (n >= 26) {
      Bytes t = text("TRUEVISION-XFILE.");
      std::copy(t.begin(), t.end(), b.end() - 18);
    }
    cases.push_back({"XCF header in " + std::to_string(n) + " bytes", b, false});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bn::png::Image image;
    image.width = 7;  // a previous picture, released by every call
    image.height = 1;
    image.pixels.resize(28, 9);
    bool ok = bn::png::load_memory(c.data.data(), c.data.size(), image);
    EXPECT_EQ(ok, c.loads);
    if (ok) {
      ASSERT_EQ(image.width, 2u);
      ASSERT_EQ(image.height, 1u);
      Bytes got(image.pixels.begin(), image.pixels.end());
      // The hand-built TGA holds its own pixels; all the written files hold rgba.
      if (c.name == "a TGA") EXPECT_EQ(got, (Bytes{255, 0, 0, 255, 0, 0, 255, 128}));
      else EXPECT_EQ(got, rgba);
    } else {
      EXPECT_EQ(image.width, 0u);
      EXPECT_EQ(image.height, 0u);
      EXPECT_EQ(image.pixels.data(), nullptr);
      EXPECT_EQ(image.pixels.capacity(), 0u);
    }
  }
}

TEST_F(LoadMemory, NullOrEmptyEmptiesTheImage) {
  const uint8_t byte = 'B';
  for (auto args : {std::make_pair(static_cast<const uint8_t*>(nullptr), size_t{10}), std::make_pair(&byte, size_t{0})}) {
    bn::png::Image image;
    image.width = 1;
    image.height = 1;
    image.pixels.resize(4, 1);
    EXPECT_FALSE(bn::png::load_memory(args.first, args.second, image));
    EXPECT_EQ(image.width, 0u);
    EXPECT_EQ(image.pixels.data(), nullptr);
  }
}

TEST_F(LoadMemory, FailuresReleaseEverything) {
  const Bytes rgba(64 * 64 * 4, 77);
  Bytes png = written(bn::png::save_png_rgba8_file, rgba, 64, 64);
  png.resize(png.size() - 20);  // IEND and the end of the last IDAT gone
  uint64_t live = host().stats().live_bytes;
  bn::png::Image image;
  EXPECT_FALSE(bn::png::load_memory(png.data(), png.size(), image));
  EXPECT_EQ(host().stats().live_bytes, live);
}

}  // namespace
