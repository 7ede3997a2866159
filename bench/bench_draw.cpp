// Drawing onto a 1920 x 1080 xrgb8888 framebuffer against pixman doing the same composite, side
// by side: a 1920 x 1080 picture copied (pixman's SRC) and blended (OVER; pixman is handed the
// picture premultiplied, its own form), and a 4096 x 4096 picture scaled down to the whole
// framebuffer (smooth here, pixman's bilinear filter, OVER). The library's source is RGBA8 in
// memory, pixman's a8b8g8r8; pixman is also timed with a8r8g8b8, the channel order of its
// framebuffer, where its fast paths need no exchange of red and blue. Pictures: noise colour
// under an alpha that ramps across (blend and scale: no run of pixels all opaque or all clear).
// The other revision's drawing (bench/run builds it, main by default) runs beside this one's.
// Rates in megapixels of destination a second, best of the rounds.
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench/support/baseline.h"
#include "bench/support/bench_timing.h"
#include "codec/draw/draw.h"
#include "host/sim_host.h"

#ifdef BN_HAVE_PIXMAN
#include <pixman.h>
#endif

namespace {

using Bytes = std::vector<uint8_t>;
const int kScreenW = 1920, kScreenH = 1080;

Bytes picture(uint32_t w, uint32_t h, uint32_t seed) {
  Bytes p(size_t(w) * h * 4);
  std::mt19937 rng(seed);
  for (uint32_t y = 0; y < h; y++) {
    for (uint32_t x = 0; x < w; x++) {
      uint8_t* q = &p[4 * (size_t(y) * w + x)];
      const uint32_t r = rng();
      // Smooth colour with a little noise, as a photo's.
      q[0] = static_cast<uint8_t>((x * 255 / w + (r & 15)) & 255);
      q[1] = static_cast<uint8_t>((y * 255 / h + (r >> 4 & 15)) & 255);
      q[2] = static_cast<uint8_t>(((x + y) * 127 / (w + h) + (r >> 8 & 15)) & 255);
      q[3] = static_cast<uint8_t>(1 + (x * 253) / w);
    }
  }
  return p;
}

#ifdef BN_HAVE_PIXMAN
// The picture premultiplied, in one of pixman's 32-bit orders (a8b8g8r8 is RGBA8 in memory).
Bytes for_pixman(const Bytes& rgba, bool argb) {
  Bytes out(rgba.size());
  for (size_t i = 0; i < rgba.size(); i += 4) {
    const uint32_t a = rgba[i + 3];
    uint8_t c[3];
    for (int k = 0; k < 3; k++) c[k] = static_cast<uint8_t>((rgba[i + k] * a + 127) / 255);
    out[i] = argb ? c[2] : c[0];
    out[i + 1] = c[1];
    out[i + 2] = argb ? c[0] : c[2];
    out[i + 3] = static_cast<uint8_t>(a);
  }
  return out;
}

pixman_image_t* pixman_of(Bytes& bytes, uint32_t w, uint32_t h, pixman_format_code_t format) {
  return pixman_image_create_bits(format, int(w), int(h), reinterpret_cast<uint32_t*>(bytes.data()), int(w * 4));
}
#endif

struct Row {
  std::string name;
  std::function<bool()> run;
};

void table(const char* title, std::vector<Row> rows, double megapixels) {
  std::vector<std::function<bool()>> runs;
  for (const Row& r : rows) runs.push_back(r.run);
  const std::vector<double> rates = bnbench::best_rates(runs, megapixels, 9, 0.1);
  std::printf("%s\n", title);
  for (size_t k = 0; k < rows.size(); k++) {
    std::printf("  %-34s %9.1f Mpixel/s", rows[k].name.c_str(), rates[k]);
    if (k > 0 && rates[k] > 0) std::printf("   bnimage %.2fx", rates[0] / rates[k]);
    std::printf("\n");
  }
}

}  // namespace

int main() {
  bnhost::SimHost& host = bnhost::SimHost::instance();
  host.reset();
  host.install();
  Bytes fb(size_t(kScreenW) * kScreenH * 4, 0x40);
  const bn::draw::Surface screen = {fb.data(), fb.size(), kScreenW, kScreenH, kScreenW * 4ull,
                                    bn::draw::PixelFormat::xrgb8888};
  Bytes small = picture(kScreenW, kScreenH, 1), big = picture(4096, 4096, 2);
  const bn::draw::Picture small_pic = {small.data(), small.size(), kScreenW, kScreenH, kScreenW * 4ull};
  const bn::draw::Picture big_pic = {big.data(), big.size(), 4096, 4096, 4096 * 4ull};
  const bn::draw::Rect full = {0, 0, kScreenW, kScreenH}, big_rect = {0, 0, 4096, 4096};
  const double mp = kScreenW * double(kScreenH) / 1e6;

  auto ours = [&](const bn::draw::Picture& p, const bn::draw::Rect& from, bn::draw::Blend blend) {
    return [&, p, from, blend] { return bn::draw::draw(screen, p, from, full, blend, bn::draw::Filter::smooth); };
  };
  std::vector<Row> copy = {{"bnimage draw, copy", ours(small_pic, full, bn::draw::Blend::copy)}};
  std::vector<Row> blend = {{"bnimage draw, over", ours(small_pic, full, bn::draw::Blend::over)}};
  std::vector<Row> scale = {{"bnimage draw, over, smooth", ours(big_pic, big_rect, bn::draw::Blend::over)}};
#ifdef BN_HAVE_BASELINE_DRAW
  auto theirs = [&](const bn::draw::Picture& p, const bn::draw::Rect& from, bn::draw::Blend blend) {
    return [&, p, from, blend] {
      const int64_t f[4] = {from.x, from.y, from.width, from.height}, t[4] = {0, 0, kScreenW, kScreenH};
      return baseline_draw(screen.pixels, screen.size, screen.width, screen.height, screen.pitch, int(screen.format),
                           p.pixels, p.size, p.width, p.height, f, t, int(blend), int(bn::draw::Filter::smooth));
    };
  };
  const std::string base = BN_BASELINE_NAME;
  copy.push_back({base + " draw, copy", theirs(small_pic, full, bn::draw::Blend::copy)});
  blend.push_back({base + " draw, over", theirs(small_pic, full, bn::draw::Blend::over)});
  scale.push_back({base + " draw, over, smooth", theirs(big_pic, big_rect, bn::draw::Blend::over)});
#endif

#ifdef BN_HAVE_PIXMAN
  Bytes small_abgr = for_pixman(small, false), small_argb = for_pixman(small, true);
  Bytes big_abgr = for_pixman(big, false), big_argb = for_pixman(big, true);
  pixman_image_t* dst = pixman_of(fb, kScreenW, kScreenH, PIXMAN_x8r8g8b8);
  pixman_image_t* srcs[2][2] = {{pixman_of(small_abgr, kScreenW, kScreenH, PIXMAN_a8b8g8r8),
                                 pixman_of(small_argb, kScreenW, kScreenH, PIXMAN_a8r8g8b8)},
                                {pixman_of(big_abgr, 4096, 4096, PIXMAN_a8b8g8r8),
                                 pixman_of(big_argb, 4096, 4096, PIXMAN_a8r8g8b8)}};
  // The scale: destination pixel centres map onto the source by 4096 / 1920 and 4096 / 1080.
  pixman_transform_t t;
  pixman_transform_init_scale(&t, pixman_double_to_fixed(4096.0 / kScreenW), pixman_double_to_fixed(4096.0 / kScreenH));
  for (int k = 0; k < 2; k++) {
    pixman_image_set_transform(srcs[1][k], &t);
    pixman_image_set_filter(srcs[1][k], PIXMAN_FILTER_BILINEAR, nullptr, 0);
  }
  const char* order[2] = {"a8b8g8r8", "a8r8g8b8"};
  for (int k = 0; k < 2; k++) {
    pixman_image_t* s = srcs[0][k];
    pixman_image_t* z = srcs[1][k];
    copy.push_back({std::string("pixman SRC, ") + order[k], [=] {
                      pixman_image_composite32(PIXMAN_OP_SRC, s, nullptr, dst, 0, 0, 0, 0, 0, 0, kScreenW, kScreenH);
                      return true;
                    }});
    blend.push_back({std::string("pixman OVER, ") + order[k], [=] {
                       pixman_image_composite32(PIXMAN_OP_OVER, s, nullptr, dst, 0, 0, 0, 0, 0, 0, kScreenW, kScreenH);
                       return true;
                     }});
    scale.push_back({std::string("pixman OVER, bilinear, ") + order[k], [=] {
                       pixman_image_composite32(PIXMAN_OP_OVER, z, nullptr, dst, 0, 0, 0, 0, 0, 0, kScreenW, kScreenH);
                       return true;
                     }});
  }
#else
  std::printf("bench_draw: pixman is not installed (libpixman-1-dev); only the library is timed\n");
#endif
  table("1920x1080 RGBA8 onto 1920x1080 xrgb8888, copy", copy, mp);
  table("1920x1080 RGBA8 onto 1920x1080 xrgb8888, over", blend, mp);
  table("4096x4096 RGBA8 scaled onto 1920x1080 xrgb8888, over", scale, mp);
  host.uninstall();
  return 0;
}
