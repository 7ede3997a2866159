// Every writer's file read back: by the library's own readers, and by tools no one here wrote
// (Pillow, ImageMagick, GIMP for XCF, pngcheck and libpng for PNG). A tool that is not installed
// makes its case skip, saying so.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "codec/image.h"
#include "tests/codec/writers/writer_support.h"

#ifdef BN_HAVE_LIBPNG
#include <png.h>
#endif

namespace {

using namespace writertest;
namespace fs = std::filesystem;


// A picture with every kind of pixel the formats must keep: opaque, half transparent, and
// fully transparent ones whose colour bytes are not zero. min_alpha lifts alpha for tools that
// may drop the colour of fully transparent pixels.
Bytes test_picture(int w, int h, int min_alpha) {
  Bytes p = gradient_pixels(w, h);
  for (size_t i = 3; i < p.size(); i += 4) {
    if ((i / 4) % 5 == 1) p[i] = 0;
    if (p[i] < min_alpha) p[i] = static_cast<uint8_t>(min_alpha);
  }
  return p;
}

class RoundTrip : public bntest::HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    dir_ = fs::temp_directory_path() / ("bn_writers_" + std::to_string(getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
    HostTest::TearDown();
  }
  // Writes the picture through the library and copies the stored file to the real disk.
  std::string write_out(const Format& f, const Bytes& px, int w, int h, const std::string& stem = "pic") {
    std::string name = stem + "." + f.ext;
    EXPECT_TRUE(f.save(name.c_str(), px.data(), w, h));
    std::string path = (dir_ / name).string();
    EXPECT_TRUE(bntest::write_file(path, stored(name)));
    return path;
  }
  fs::path dir_;
};

std::string first_tool(std::initializer_list<const char*> candidates) {
  for (const char* c : candidates) {
    if (access(c, X_OK) == 0) return c;
  }
  return "";
}

int run(const std::string& cmd) { return std::system((cmd + " >/dev/null 2>&1").c_str()); }

std::optional<Bytes> raw_file(const std::string& path) { return bntest::read_file(path); }

TEST_F(RoundTrip, OwnReadersGiveBackThePixels) {
  struct Size {
    int w, h;
  };
  for (Size s : std::vector<Size>{{1, 1}, {3, 2}, {64, 64}, {65, 70}, {300, 200}}) {
    Bytes px = test_picture(s.w, s.h, 0);
    for (const Format& f : kFormats) {
      SCOPED_TRACE(std::string(f.ext) + " " + std::to_string(s.w) + "x" + std::to_string(s.h));
      ASSERT_TRUE(f.save("rt", px.data(), s.w, s.h));
      bn::png::Image image;
      ASSERT_TRUE(bn::png::load_file("rt", image));
      EXPECT_EQ(image.width, static_cast<uint32_t>(s.w));
      EXPECT_EQ(image.height, static_cast<uint32_t>(s.h));
      EXPECT_TRUE(Bytes(image.pixels.begin(), image.pixels.end()) == px);
    }
  }
}

TEST_F(RoundTrip, BmpWithAllAlphaZeroReadsBackOpaque) {
  Bytes px = test_picture(4, 3, 0);
  for (size_t i = 3; i < px.size(); i += 4) px[i] = 0;
  ASSERT_TRUE(bn::png::save_bmp_rgba8_file("clear.bmp", px.data(), 4, 3));
  bn::png::Image image;
  ASSERT_TRUE(bn::png::load_file("clear.bmp", image));
  for (size_t i = 0; i < px.size(); i++) {
    EXPECT_EQ(image.pixels[i], i % 4 == 3 ? 255 : px[i]) << i;
  }
}

#ifdef BN_HAVE_LIBPNG
TEST_F(RoundTrip, LibpngReadsThePngWriterOutput) {
  const int w = 300, h = 900;  // several IDAT chunks and stored blocks
  Bytes px = test_picture(w, h, 0);
  ASSERT_TRUE(bn::png::save_png_rgba8_file("lib.png", px.data(), w, h));
  Bytes file = stored("lib.png");
  png_image img;
  std::memset(&img, 0, sizeof(img));
  img.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_memory(&img, file.data(), file.size())) << img.message;
  img.format = PNG_FORMAT_RGBA;
  Bytes out(PNG_IMAGE_SIZE(img));
  ASSERT_TRUE(png_image_finish_read(&img, nullptr, out.data(), 0, nullptr)) << img.message;
  EXPECT_EQ(img.width, static_cast<uint32_t>(w));
  EXPECT_EQ(img.height, static_cast<uint32_t>(h));
  EXPECT_TRUE(out == px);
}
#endif

TEST_F(RoundTrip, PngcheckAcceptsThePngWriterOutput) {
  std::string pngcheck = first_tool({"/usr/bin/pngcheck"});
  if (pngcheck.empty()) GTEST_SKIP() << "pngcheck is not installed (apt-get install pngcheck)";
  const Format& png = kFormats[0];
  for (int h : {1, 13108, 300}) {
    Bytes px = test_picture(h == 300 ? 300 : 1, h == 300 ? 300 : h, 0);
    std::string path = write_out(png, px, h == 300 ? 300 : 1, h == 300 ? 300 : h);
    EXPECT_EQ(run(pngcheck + " -q " + path), 0) << path;
  }
}

TEST_F(RoundTrip, PillowReadsPngBmpAndTga) {
  if (access("/usr/bin/python3", X_OK) != 0 || run("/usr/bin/python3 -c 'import PIL'") != 0) {
    GTEST_SKIP() << "Pillow is not installed (apt-get install python3-pil)";
  }
  const int w = 70, h = 33;
  Bytes px = test_picture(w, h, 0);
  for (const Format& f : kFormats) {
    if (std::string(f.ext) == "xcf") continue;  // Pillow has no XCF reader
    SCOPED_TRACE(f.ext);
    std::string path = write_out(f, px, w, h);
    std::string raw = path + ".rgba";
    std::string cmd = "/usr/bin/python3 -c \"import sys; from PIL import Image; im = Image.open(sys.argv[1]); "
                      "assert im.size == (" + std::to_string(w) + ", " + std::to_string(h) + "); "
                      "open(sys.argv[2], 'wb').write(im.convert('RGBA').tobytes())\" " + path + " " + raw;
    ASSERT_EQ(run(cmd), 0) << cmd;
    auto got = raw_file(raw);
    ASSERT_TRUE(got);
    EXPECT_TRUE(*got == px);
  }
}

// XCF is left to GIMP: ImageMagick 6's XCF reader refuses GIMP's own files as well.
TEST_F(RoundTrip, ImageMagickReadsPngBmpAndTga) {
  std::string magick = first_tool({"/usr/bin/convert-im6.q16", "/usr/bin/magick", "/usr/bin/convert"});
  if (magick.empty()) GTEST_SKIP() << "ImageMagick is not installed (apt-get install imagemagick)";
  const int w = 70, h = 65;
  Bytes px = test_picture(w, h, 0);
  for (const Format& f : kFormats) {
    if (std::string(f.ext) == "xcf") continue;
    SCOPED_TRACE(f.ext);
    std::string path = write_out(f, px, w, h);
    std::string raw = path + ".rgba";
    ASSERT_EQ(run(magick + " " + path + " -depth 8 RGBA:" + raw), 0);
    auto got = raw_file(raw);
    ASSERT_TRUE(got);
    ASSERT_EQ(got->size(), px.size());
    EXPECT_TRUE(*got == px);
  }
}

TEST_F(RoundTrip, GimpOpensTheXcfWriterOutput) {
  std::string gimp = first_tool({"/usr/bin/gimp", "/usr/bin/gimp-console"});
  if (gimp.empty()) GTEST_SKIP() << "GIMP is not installed (apt-get install gimp)";
  if (access("/usr/bin/python3", X_OK) != 0 || run("/usr/bin/python3 -c 'import PIL'") != 0) {
    GTEST_SKIP() << "Pillow, used to read GIMP's export, is not installed (apt-get install python3-pil)";
  }
  // Two tiles across and two down; GIMP exports the layer as PNG keeping the colour of
  // transparent pixels, and Pillow reads that back.
  const int w = 70, h = 65;
  Bytes px = test_picture(w, h, 0);
  std::string path = write_out(kFormats[3], px, w, h);
  std::string png = path + ".png";
  std::ostringstream script;
  script << "(let* ((img (car (gimp-file-load RUN-NONINTERACTIVE \"" << path << "\" \"" << path << "\")))"
         << " (d (car (gimp-image-merge-visible-layers img CLIP-TO-IMAGE))))"
         << " (file-png-save2 RUN-NONINTERACTIVE img d \"" << png << "\" \"" << png << "\" 0 0 0 0 0 0 0 0 1))";
  std::string cmd = "HOME=" + dir_.string() + " " + gimp + " -i -n -d -f -b '" + script.str() + "' -b '(gimp-quit 0)'";
  ASSERT_EQ(run(cmd), 0) << cmd;
  std::string raw = path + ".rgba";
  ASSERT_EQ(run("/usr/bin/python3 -c \"import sys; from PIL import Image; "
                "open(sys.argv[2], 'wb').write(Image.open(sys.argv[1]).convert('RGBA').tobytes())\" " + png + " " + raw),
            0);
  auto got = raw_file(raw);
  ASSERT_TRUE(got);
  ASSERT_EQ(got->size(), px.size());
  EXPECT_TRUE(*got == px);
}

}  // namespace
