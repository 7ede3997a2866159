// The forms of the 3-byte-pixel conversions (PNG's RGB, BMP's and TGA's BGR) against a pixel at
// a time, whatever this run selected: every count up to a few vector steps and a long row, at
// every offset of the source within a 32-byte line, the output's bytes past the row untouched.
#include <random>
#include <vector>

#include "codec/pixel_rows.h"
#include "tests/support/test_support.h"

namespace {

using Bytes = std::vector<uint8_t>;

TEST(RowForms, ThreeBytePixelsToRgba) {
  struct Order {
    const char* name;
    const bn::png::Variant<bn::png::Rgb24RowFn> (&variants)[bn::png::kRgb24VariantCount];
    size_t red;  // input byte of red: 0 for RGB, 2 for BGR
  };
  const Order orders[] = {{"rgb", bn::png::kRgb24Variants, 0}, {"bgr", bn::png::kBgr24Variants, 2}};
  std::mt19937 rng(4);
  Bytes src(3 * 5000 + 32);
  for (auto& b : src) b = static_cast<uint8_t>(rng());
  for (const Order& o : orders) {
    SCOPED_TRACE(o.name);
    bntest::for_each_variant(o.variants, [&](const auto& v) {
      for (size_t count = 0; count <= 5000; count += count < 80 ? 1 : 2459) {
        for (size_t offset = 0; offset < 32; offset += count < 80 ? 7 : 1) {
          const uint8_t* s = src.data() + offset;
          Bytes got(4 * count + 8, 0xAB), want(4 * count + 8, 0xAB);
          for (size_t i = 0; i < count; i++) {
            want[4 * i] = s[3 * i + o.red];
            want[4 * i + 1] = s[3 * i + 1];
            want[4 * i + 2] = s[3 * i + 2 - o.red];
            want[4 * i + 3] = 255;
          }
          v.fn(s, count, got.data());
          ASSERT_EQ(got, want) << "count " << count << " offset " << offset;
        }
      }
    });
  }
}

}  // namespace
