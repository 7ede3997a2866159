// The shared photos (real encoders' output, larger than any fixture: long rows through every
// filter) decoded by this library and by libpng's own row reader, all 8-bit: the pixels must be
// identical.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "codec/image.h"
#include "tests/support/test_support.h"

#ifdef BN_HAVE_LIBPNG
#include <png.h>

namespace {

struct Reader {
  const std::vector<uint8_t>* data;
  size_t pos;
};

void read_from_memory(png_structp png, png_bytep out, png_size_t n) {
  Reader* r = static_cast<Reader*>(png_get_io_ptr(png));
  if (r->data->size() - r->pos < n) png_error(png, "short");
  std::memcpy(out, r->data->data() + r->pos, n);
  r->pos += n;
}

// RGBA8 by libpng with expansion only: no gamma or colour transforms. False for files libpng
// or this test does not take (16-bit, low depths: the library refuses those anyway).
bool libpng_rgba(const std::vector<uint8_t>& file, uint32_t& w, uint32_t& h, std::vector<uint8_t>& rgba) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  Reader reader = {&file, 0};
  std::vector<png_bytep> rows;
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_set_read_fn(png, &reader, read_from_memory);
  png_read_info(png, info);
  w = png_get_image_width(png, info);
  h = png_get_image_height(png, info);
  const int depth = png_get_bit_depth(png, info);
  const int color = png_get_color_type(png, info);
  if (depth != 8) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  if (color == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
  if (color == PNG_COLOR_TYPE_GRAY || color == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
  png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  rgba.assign(size_t(w) * h * 4, 0);
  for (uint32_t y = 0; y < h; y++) rows.push_back(&rgba[size_t(y) * w * 4]);
  png_read_image(png, rows.data());
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

class Photos : public bntest::HostTest {};

TEST_F(Photos, MatchLibpng) {
  BN_SKIP_WITHOUT_CORPORA(corpora);
  int compared = 0;
  for (const std::string& path : bntest::list_files(corpora + "/photos", ".png")) {
    SCOPED_TRACE(path);
    auto file = bntest::read_file(path);
    ASSERT_TRUE(file);
    uint32_t w = 0, h = 0;
    std::vector<uint8_t> expected;
    const bool reference = libpng_rgba(*file, w, h, expected);
    bn::png::Image image;
    const bool ok = bn::png::load_memory(file->data(), file->size(), image);
    if (!reference) {
      EXPECT_FALSE(ok);  // a low bit depth
      continue;
    }
    ASSERT_TRUE(ok);
    ASSERT_EQ(image.width, w);
    ASSERT_EQ(image.height, h);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), image.pixels.begin()));
    compared++;
  }
  EXPECT_GT(compared, 0);
}

}  // namespace
#endif
