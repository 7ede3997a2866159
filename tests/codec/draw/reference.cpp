#include "tests/codec/draw/reference.h"

#include <algorithm>
#include <random>

namespace drawref {

Screen::Screen(PixelFormat f, uint32_t w, uint32_t h, uint32_t seed) : format(f), width(w), height(h) {
  pitch = uint64_t(w) * bn::draw::bytes_per_pixel(f) + 3;
  bytes.resize(pitch * h);
  std::mt19937 rng(seed);
  for (auto& b : bytes) b = static_cast<uint8_t>(rng());
  // An opaque framebuffer: its fourth bytes 255 (random elsewhere, so the fourth byte's
  // arithmetic shows too, in a few rows).
  if (bn::draw::bytes_per_pixel(f) == 4) {
    for (uint32_t y = 0; y < h; y++) {
      for (uint32_t x = 0; x < w; x++) {
        if (y % 4 != 3) at(x, y)[3] = 255;
      }
    }
  }
}

std::array<int, 4> read_pixel(PixelFormat format, const uint8_t* p) {
  switch (format) {
    case PixelFormat::xrgb8888:
      return {p[2], p[1], p[0], p[3]};
    case PixelFormat::xbgr8888:
      return {p[0], p[1], p[2], p[3]};
    case PixelFormat::rgb888:
      return {p[2], p[1], p[0], 255};
    case PixelFormat::bgr888:
      return {p[0], p[1], p[2], 255};
    case PixelFormat::rgb565: {
      const int v = p[0] | p[1] << 8;
      const int r = v >> 11, g = (v >> 5) & 63, b = v & 31;
      return {(r << 3) | (r >> 2), (g << 2) | (g >> 4), (b << 3) | (b >> 2), 255};
    }
  }
  return {};
}

void write_pixel(PixelFormat format, uint8_t* p, const std::array<int, 4>& v) {
  switch (format) {
    case PixelFormat::xrgb8888:
      p[0] = v[2], p[1] = v[1], p[2] = v[0], p[3] = v[3];
      return;
    case PixelFormat::xbgr8888:
      p[0] = v[0], p[1] = v[1], p[2] = v[2], p[3] = v[3];
      return;
    case PixelFormat::rgb888:
      p[0] = v[2], p[1] = v[1], p[2] = v[0];
      return;
    case PixelFormat::bgr888:
      p[0] = v[0], p[1] = v[1], p[2] = v[2];
      return;
    case PixelFormat::rgb565: {
      // nearest of 31 (63) steps, halves up
      const int r = (v[0] * 62 + 255) / 510, g = (v[1] * 126 + 255) / 510, b = (v[2] * 62 + 255) / 510;
      const int w = r << 11 | g << 5 | b;
      p[0] = w & 255, p[1] = w >> 8;
      return;
    }
  }
}

std::vector<std::pair<int64_t, int>> smooth_weights(int64_t i, int64_t s, int64_t d) {
  std::vector<std::pair<int64_t, int>> out;
  if (s > d) {
    // Destination pixel i covers [i s / d, (i + 1) s / d) of the source; the running share of
    // that span, 256 in all, rounded half up at the end of each source pixel it meets.
    const int64_t a = i * s, b = (i + 1) * s;  // in 1/d of a source pixel
    int before = 0;
    for (int64_t j = a / d; j * d < b; j++) {
      const int64_t covered = std::min((j + 1) * d, b) - a;
      const int c = static_cast<int>((512 * covered + s) / (2 * s));
      out.push_back({j, c - before});
      before = c;
    }
    return out;
  }
  // The centre of pixel i at (i + 1/2) s / d - 1/2 of the source, in units of 1/(2d).
  const int64_t x = (2 * i + 1) * s - d;
  if (x <= 0) return {{0, 256}};
  const int64_t j = x / (2 * d);
  if (j >= s - 1) return {{s - 1, 256}};
  const int64_t f = x - j * 2 * d;
  const int right = static_cast<int>((512 * f + 2 * d) / (4 * d));
  return {{j, 256 - right}, {j + 1, right}};
}

namespace {

std::array<int, 4> premultiplied(const uint8_t* s) {
  return {(s[0] * s[3] + 127) / 255, (s[1] * s[3] + 127) / 255, (s[2] * s[3] + 127) / 255, s[3]};
}

std::array<int, 4> over(const std::array<int, 4>& d, const uint8_t* s) {
  std::array<int, 4> o;
  const int a = s[3];
  for (int c = 0; c < 4; c++) o[c] = ((c == 3 ? 255 : s[c]) * a + d[c] * (255 - a) + 127) / 255;
  return o;
}

bool inside(const std::array<int64_t, 4>& clip, int64_t x, int64_t y) {
  return x >= clip[0] && y >= clip[1] && x < clip[2] && y < clip[3];
}

}  // namespace

void draw(Screen& screen, const Pic& pic, const Rect& from, const Rect& to, const std::array<int64_t, 4>& clip,
          Blend blend, Filter filter) {
  if (from.width == 0 || from.height == 0) return;
  const bool unscaled = from.width == to.width && from.height == to.height;
  for (int64_t y = to.y; y < to.y + to.height; y++) {
    for (int64_t x = to.x; x < to.x + to.width; x++) {
      if (!inside(clip, x, y)) continue;
      uint8_t* p = screen.at(x, y);
      const std::array<int, 4> d = read_pixel(screen.format, p);
      const int64_t i = x - to.x, j = y - to.y;
      if (unscaled || filter == Filter::nearest) {
        const int64_t sx = from.x + (unscaled ? i : static_cast<int64_t>((i + 0.5) * from.width / to.width));
        const int64_t sy = from.y + (unscaled ? j : static_cast<int64_t>((j + 0.5) * from.height / to.height));
        const uint8_t* s = pic.at(sx, sy);
        write_pixel(screen.format, p, blend == Blend::copy ? std::array<int, 4>{s[0], s[1], s[2], 255} : over(d, s));
        continue;
      }
      std::array<int, 4> h{};
      for (const auto& [sx, wx] : smooth_weights(i, from.width, to.width)) {
        std::array<int, 4> v{};
        for (const auto& [sy, wy] : smooth_weights(j, from.height, to.height)) {
          const std::array<int, 4> q = premultiplied(pic.at(from.x + sx, from.y + sy));
          for (int c = 0; c < 4; c++) v[c] += wy * q[c];
        }
        for (int c = 0; c < 4; c++) h[c] += wx * ((v[c] + 128) >> 8);
      }
      for (int c = 0; c < 4; c++) h[c] = (h[c] + 128) >> 8;
      std::array<int, 4> o;
      if (blend == Blend::copy) {
        for (int c = 0; c < 3; c++) o[c] = h[3] == 0 ? 0 : std::min(255, (h[c] * 255 + h[3] / 2) / h[3]);
        o[3] = 255;
      } else {
        for (int c = 0; c < 4; c++) o[c] = h[c] + (d[c] * (255 - h[3]) + 127) / 255;
      }
      write_pixel(screen.format, p, o);
    }
  }
}

void tiles(Screen& screen, const Pic& pic, int64_t ox, int64_t oy, const std::array<int64_t, 4>& clip, Blend blend) {
  for (int64_t y = clip[1]; y < clip[3]; y++) {
    for (int64_t x = clip[0]; x < clip[2]; x++) {
      uint8_t* p = screen.at(x, y);
      const uint8_t* s = pic.at((x - ox) % pic.width, (y - oy) % pic.height);
      write_pixel(screen.format, p,
                  blend == Blend::copy ? std::array<int, 4>{s[0], s[1], s[2], 255} : over(read_pixel(screen.format, p), s));
    }
  }
}

}  // namespace drawref
