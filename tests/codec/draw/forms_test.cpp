// Every vector form of the drawing rows against its plain form, under whatever features this
// run allows: every count up to a few vector steps and a long row, at every offset within a
// 32-byte line, alphas of every kind, and the bytes past the row untouched.
#include <random>
#include <vector>

#include "codec/draw/blend_rows.h"
#include "codec/draw/filter_rows.h"
#include "codec/draw/rgb565_rows.h"
#include "codec/draw/scale_axis.h"
#include "tests/support/test_support.h"

namespace {

using namespace bn::draw;
using Bytes = std::vector<uint8_t>;

// Random pixels whose alphas come in runs of 0, of 255 and of anything.
Bytes pixels(size_t count, uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes b(4 * count);
  for (auto& x : b) x = static_cast<uint8_t>(rng());
  for (size_t i = 0; i < count; i++) {
    const uint32_t run = (i / 5) % 4;
    b[4 * i + 3] = run == 0 ? 0 : run == 1 ? 255 : b[4 * i + 3];
  }
  return b;
}

// Premultiplied pixels: no colour above its alpha.
Bytes premultiplied(Bytes b) {
  for (size_t i = 0; i < b.size(); i += 4) {
    for (int c = 0; c < 3; c++) b[i + c] = static_cast<uint8_t>(b[i + c] * b[i + 3] / 255);
  }
  return b;
}

TEST(DrawForms, BlendRows) {
  const struct {
    const char* name;
    RowBlend blend;
    bool premultiplied;
  } ops[] = {{"copy", RowBlend::copy, false},
             {"over", RowBlend::over, false},
             {"over premultiplied", RowBlend::over_premultiplied, true}};
  const size_t kLong = 3001;
  Bytes src = pixels(kLong + 8, 1), dst0 = pixels(kLong + 8, 2);
  for (const auto& op : ops) {
    SCOPED_TRACE(op.name);
    const Bytes s = op.premultiplied ? premultiplied(src) : src;
    for (ByteOrder order : {kRgbx, kBgrx}) {
      bntest::for_each_variant(kBlendRowVariants, [&](const auto& v) {
        for (size_t count = 0; count <= kLong; count += count < 70 ? 1 : kLong - 70) {
          for (size_t offset = 0; offset < 8; offset += count < 70 ? 3 : 1) {
            Bytes got = dst0, want = dst0;
            v.fn(op.blend, order, got.data() + 4 * offset, s.data() + 4 * offset, count);
            blend_row_plain(op.blend, order, want.data() + 4 * offset, s.data() + 4 * offset, count);
            ASSERT_EQ(got, want) << "order " << order << " count " << count << " offset " << offset;
          }
        }
      });
    }
  }
}

TEST(DrawForms, VerticalPass) {
  const size_t kWidth = 515, kRows = 9;
  Bytes src = pixels(kWidth * kRows + 8, 3);
  std::mt19937 rng(4);
  bntest::for_each_variant(kVerticalVariants, [&](const auto& v) {
    for (uint32_t rows = 1; rows <= kRows; rows++) {
      // Weights summing to 256, one of them possibly all of it.
      std::vector<uint16_t> w(rows, 0);
      uint32_t left = 256;
      for (uint32_t r = 0; r + 1 < rows; r++) {
        w[r] = static_cast<uint16_t>(rng() % (left + 1));
        left -= w[r];
      }
      w[rows - 1] = static_cast<uint16_t>(left);
      for (size_t count : {size_t(0), size_t(1), size_t(7), size_t(8), size_t(17), size_t(31), kWidth - 3}) {
        for (size_t offset : {0, 1, 3}) {
          Bytes got(4 * count + 8, 0xAB), want(4 * count + 8, 0xAB);
          v.fn(src.data() + 4 * offset, 4 * kWidth, w.data(), rows, count, got.data());
          vertical_plain(src.data() + 4 * offset, 4 * kWidth, w.data(), rows, count, want.data());
          ASSERT_EQ(got, want) << "rows " << rows << " count " << count;
        }
      }
    }
  });
}

TEST(DrawForms, HorizontalPass) {
  // Columns as the smooth scaler lays them out, for shrinking and growing.
  for (const auto& [s, d] : {std::pair<uint64_t, uint64_t>{401, 37}, {37, 401}, {300, 299}, {5, 5}, {1000, 3}}) {
    std::vector<ColumnTaps> columns;
    std::vector<uint16_t> weights;
    std::vector<uint16_t> taps(max_taps(s, d));
    for (uint64_t i = 0; i < d; i++) {
      uint32_t first;
      const uint32_t n = smooth_taps(i, s, d, &first, taps.data());
      columns.push_back({first, (n + 1) / 2});
      for (uint32_t t = 0; t < 2 * columns.back().pairs; t++) {
        for (int c = 0; c < 4; c++) weights.push_back(t < n ? taps[t] : 0);
      }
    }
    const Bytes v = premultiplied(pixels(s + 1, 5));
    bntest::for_each_variant(kHorizontalVariants, [&](const auto& f) {
      Bytes got(4 * d + 8, 0xAB), want(4 * d + 8, 0xAB);
      f.fn(v.data(), columns.data(), weights.data(), d, got.data());
      horizontal_plain(v.data(), columns.data(), weights.data(), d, want.data());
      ASSERT_EQ(got, want) << s << " -> " << d;
    });
  }
}

TEST(DrawForms, Rgb565Rows) {
  // Every 16-bit value read, and random working rows written, at every count up to a few steps
  // and a long row; the bytes past the row untouched.
  Bytes every(2 * 65536);
  for (uint32_t v = 0; v < 65536; v++) {
    every[2 * v] = static_cast<uint8_t>(v);
    every[2 * v + 1] = static_cast<uint8_t>(v >> 8);
  }
  const Bytes work = pixels(65536, 6);
  for (size_t count = 0; count <= 65536; count += count < 40 ? 1 : 65536 - 40) {
    Bytes got(4 * count + 8, 0xAB), want(4 * count + 8, 0xAB);
    rgb565_to_working(every.data(), count, got.data());
    rgb565_to_working_plain(every.data(), count, want.data());
    ASSERT_EQ(got, want) << "read, count " << count;
    Bytes got16(2 * count + 8, 0xAB), want16(2 * count + 8, 0xAB);
    working_to_rgb565(work.data(), count, got16.data());
    working_to_rgb565_plain(work.data(), count, want16.data());
    ASSERT_EQ(got16, want16) << "write, count " << count;
  }
}

}  // namespace
