// The reader's fast paths against the plain forms they must match: the row compositor's forms
// against alpha_over_pixel, the planar RLE decoder against a byte-at-a-time reference, and tile-by-tile
// composition against decoding each layer whole and composing it pixel by pixel.
#include <random>

#include "codec/image.h"
#include "codec/png/compose.h"
#include "codec/xcf/xcf_structure.h"
#include "tests/codec/xcf/xcf_builder.h"
#include "tests/codec/xcf/xcf_test_fixture.h"

namespace {

using namespace xcftest;
using XcfFastPaths = XcfTest;

// Each form of the row compositor against alpha_over_pixel: every pair of source and
// destination alpha with channel values near the edges, and random pixels, in rows whose
// length leaves every number of pixels after the last whole register.
TEST_F(XcfFastPaths, ComposeRowMatchesAlphaOverPixel) {
  const uint8_t values[] = {0, 1, 2, 50, 127, 128, 129, 200, 254, 255};
  const size_t nv = sizeof values;
  bntest::for_each_variant(bn::png::kComposeRowVariants, [&](const auto& v) {
    std::vector<uint8_t> src(nv * nv * 4), dst(nv * nv * 4);
    size_t mismatches = 0;
    for (uint32_t sa = 0; sa < 256; sa++) {
      for (uint32_t da = 0; da < 256; da++) {
        for (size_t i = 0; i < nv * nv; i++) {
          const uint8_t s = values[i / nv], d = values[i % nv];
          const uint8_t sp[4] = {s, uint8_t(255 - s), uint8_t(s ^ d), uint8_t(sa)};
          const uint8_t dp[4] = {d, uint8_t(s), uint8_t(255 - d), uint8_t(da)};
          std::copy(sp, sp + 4, &src[i * 4]);
          std::copy(dp, dp + 4, &dst[i * 4]);
        }
        std::vector<uint8_t> want = dst;
        for (size_t i = 0; i < nv * nv; i++) bn::png::alpha_over_pixel(&want[i * 4], &src[i * 4]);
        v.fn(dst.data(), src.data(), nv * nv);
        mismatches += dst != want;
      }
    }
    EXPECT_EQ(mismatches, 0u);
    std::mt19937 rng(5);
    for (size_t n : {size_t(1) << 16, size_t(1), size_t(7), size_t(9), size_t(15), size_t(17)}) {
      std::vector<uint8_t> a(4 * n), b(4 * n);
      for (auto& x : a) x = uint8_t(rng());
      for (auto& x : b) x = uint8_t(rng());
      std::vector<uint8_t> want = b;
      for (size_t i = 0; i < n; i++) bn::png::alpha_over_pixel(&want[i * 4], &a[i * 4]);
      v.fn(b.data(), a.data(), n);
      EXPECT_EQ(b, want) << n;
    }
  });
}

// Rows of pixels whose alpha pairs come in runs of every length, the special pairs (opaque
// or transparent source, transparent destination) among them, composed a piece at a time.
TEST_F(XcfFastPaths, ComposeRowsOfRunsMatch) {
  std::mt19937 rng(8);
  const size_t n = 200000;
  std::vector<uint8_t> src(n * 4), dst(n * 4);
  size_t i = 0;
  while (i < n) {
    const size_t run = 1 + rng() % (rng() % 4 == 0 ? 500 : 80);
    const uint8_t sa = uint8_t(rng() % 5 == 0 ? (rng() % 2) * 255 : rng());
    const uint8_t da = uint8_t(rng() % 5 == 0 ? (rng() % 2) * 255 : rng());
    for (size_t k = 0; k < run && i < n; k++, i++) {
      for (int c = 0; c < 3; c++) {
        src[i * 4 + c] = uint8_t(rng());
        dst[i * 4 + c] = uint8_t(rng());
      }
      src[i * 4 + 3] = sa;
      dst[i * 4 + 3] = da;
    }
  }
  std::vector<uint8_t> want = dst;
  for (size_t p = 0; p < n; p++) bn::png::alpha_over_pixel(&want[p * 4], &src[p * 4]);
  for (size_t p = 0; p < n;) {
    const size_t row = std::min<size_t>(n - p, 1 + rng() % 64);
    bn::png::xcf_compose_row(&dst[p * 4], &src[p * 4], row);
    p += row;
  }
  EXPECT_EQ(dst, want);
}

// The RLE format decoded the plain way: one byte at a time, at the pixel stride.
bool reference_rle(const std::vector<uint8_t>& s, uint32_t pixels, uint32_t bpp, std::vector<uint8_t>& out) {
  out.assign(size_t(pixels) * bpp, 0);
  size_t p = 0;
  for (uint32_t ch = 0; ch < bpp; ch++) {
    uint32_t done = 0;
    while (done < pixels) {
      if (p >= s.size()) return false;
      const uint32_t b = s[p++];
      uint32_t n;
      bool literal;
      if (b < 127) {
        n = b + 1;
        literal = false;
      } else if (b == 127 || b == 128) {
        if (s.size() - p < 2) return false;
        n = (s[p] << 8) | s[p + 1];
        p += 2;
        literal = b == 128;
        if (n == 0) return false;
      } else {
        n = 256 - b;
        literal = true;
      }
      if (n > pixels - done) return false;
      for (uint32_t k = 0; k < n; k++) {
        if (p >= s.size()) return false;
        out[size_t(done + k) * bpp + ch] = s[p];
        if (literal) p++;
      }
      if (!literal) p++;
      done += n;
    }
  }
  return true;
}

TEST_F(XcfFastPaths, PlanarRleMatchesReference) {
  std::mt19937 rng(11);
  size_t decoded = 0;
  for (int iter = 0; iter < 20000; iter++) {
    const uint32_t bpp = 1 + rng() % 4;
    const uint32_t pixels = rng() % 3 == 0 ? 4096 : 1 + rng() % 300;
    // A mostly valid stream of runs, sometimes damaged: cut short, or a byte changed.
    std::vector<uint8_t> s;
    for (uint32_t ch = 0; ch < bpp; ch++) {
      uint32_t left = pixels;
      while (left > 0) {
        const uint32_t kind = rng() % 4;
        const uint32_t n = 1 + rng() % std::min<uint32_t>(left, kind >= 2 ? 200 : 128);
        if (kind == 0 && n <= 127) {
          s.insert(s.end(), {uint8_t(n - 1), uint8_t(rng())});
        } else if (kind == 1) {
          s.insert(s.end(), {127, uint8_t(n >> 8), uint8_t(n), uint8_t(rng())});
        } else if (kind == 2 && n <= 128) {
          s.push_back(uint8_t(256 - n));
          for (uint32_t k = 0; k < n; k++) s.push_back(uint8_t(rng()));
        } else {
          s.insert(s.end(), {128, uint8_t(n >> 8), uint8_t(n)});
          for (uint32_t k = 0; k < n; k++) s.push_back(uint8_t(rng()));
        }
        left -= n;
      }
    }
    const uint32_t damage = rng() % 8;
    if (damage == 0 && !s.empty()) s.resize(rng() % s.size());
    if (damage == 1 && !s.empty()) s[rng() % s.size()] = uint8_t(rng());
    if (damage == 2) s.insert(s.end(), 40, uint8_t(rng()));  // bytes after the last channel
    std::vector<uint8_t> want;
    const bool want_ok = reference_rle(s, pixels, bpp, want);
    bn::vector<uint8_t> got;
    ASSERT_EQ(bn::png::xcf_decode_rle_tile(s.data(), s.size(), pixels, bpp, got), want_ok) << iter;
    if (want_ok) {
      ASSERT_EQ(std::vector<uint8_t>(got.begin(), got.end()), want) << iter;
      decoded++;
    }
  }
  EXPECT_GT(decoded, 10000u);
}

// Random files of several layers: load_memory against each visible layer decoded whole with
// xcf_decode_layer_pixels and composed pixel by pixel with alpha_over_pixel.
TEST_F(XcfFastPaths, TileCompositionMatchesWholeLayers) {
  std::mt19937 rng(3);
  for (int iter = 0; iter < 300; iter++) {
    SCOPED_TRACE(iter);
    File f;
    f.width = 1 + rng() % 150;
    f.height = 1 + rng() % 140;
#ifdef BN_HAVE_ZLIB
    f.compression = rng() % 3;
#else
    f.compression = rng() % 2;
#endif
    f.base_type = 2;
    std::vector<uint8_t> map(3 * (rng() % 300 < 256 ? rng() % 256 : 0));
    for (auto& v : map) v = uint8_t(rng());
    f.image_props.push_back(prop_colormap(map));
    const int layers = 1 + rng() % 4;
    for (int l = 0; l < layers; l++) {
      Layer L;
      L.type = rng() % 6;
      L.width = 1 + rng() % 160;
      L.height = 1 + rng() % 150;
      L.pixels.resize(size_t(L.width) * L.height * bytes_per_pixel(L.type));
      const uint32_t flat = rng() % 3;  // some layers in runs, some noise, alpha of every kind
      for (size_t i = 0; i < L.pixels.size(); i++) L.pixels[i] = flat == 0 ? uint8_t(rng()) : uint8_t((i / 37) * 53);
      L.props.push_back(prop_offsets(int32_t(rng() % 200) - 100, int32_t(rng() % 200) - 100));
      if (rng() % 2) L.props.push_back(prop_u32(6, rng() % 300));
      if (rng() % 6 == 0) L.props.push_back(prop_u32(8, 0));
      f.layers.push_back(L);
    }
    const std::vector<uint8_t> bytes = f.build();

    bn::png::XcfImageInfo info;
    uint64_t pos = 0;
    ASSERT_TRUE(bn::png::xcf_parse_header(bytes.data(), bytes.size(), info, pos));
    std::vector<uint8_t> want(size_t(f.width) * f.height * 4, 0);
    for (size_t l = f.layers.size(); l-- > 0;) {
      bn::png::XcfLayerInfo layer;
      ASSERT_TRUE(bn::png::xcf_parse_layer(bytes.data(), bytes.size(), info, f.places[l].record, layer));
      if (!layer.visible || layer.opacity == 0) continue;
      bn::vector<uint8_t> px;
      ASSERT_TRUE(bn::png::xcf_decode_layer_pixels(bytes.data(), bytes.size(), info, layer, px));
      for (uint32_t r = 0; r < layer.height; r++) {
        const int64_t y = int64_t(layer.offset_y) + r;
        if (y < 0 || y >= f.height) continue;
        for (uint32_t c = 0; c < layer.width; c++) {
          const int64_t x = int64_t(layer.offset_x) + c;
          if (x < 0 || x >= f.width) continue;
          bn::png::alpha_over_pixel(&want[(size_t(y) * f.width + x) * 4], &px[(size_t(r) * layer.width + c) * 4]);
        }
      }
    }
    bn::png::Image image;
    ASSERT_TRUE(bn::png::load_memory(bytes.data(), bytes.size(), image));
    ASSERT_EQ(std::vector<uint8_t>(image.pixels.begin(), image.pixels.end()), want);
  }
}

}  // namespace
