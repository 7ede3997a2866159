// The terminal preview: the picture scaled down to the width (never up), each text cell two
// pixel rows high.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/bnimg.h"

namespace bnimg {
namespace {

struct Rgb {
  int r, g, b;
};

// The average of a box of source pixels, composed over a background of grey level back.
// Colours are weighted by alpha, as the box mixes straight-alpha pixels.
Rgb box_colour(const bn::png::Image& image, uint64_t x0, uint64_t x1, uint64_t y0, uint64_t y1, int back) {
  uint64_t r = 0, g = 0, b = 0, a = 0, n = 0;
  for (uint64_t y = y0; y < y1; y++) {
    const uint8_t* p = image.pixels.data() + (y * image.width + x0) * 4;
    for (uint64_t x = x0; x < x1; x++, p += 4) {
      r += static_cast<uint64_t>(p[0]) * p[3];
      g += static_cast<uint64_t>(p[1]) * p[3];
      b += static_cast<uint64_t>(p[2]) * p[3];
      a += p[3];
      n++;
    }
  }
  if (n == 0) return {back, back, back};
  // out = colour x alpha + back x (1 - alpha), all averaged over the box.
  const uint64_t total = n * 255;
  auto mix = [&](uint64_t premultiplied) {
    return static_cast<int>((premultiplied + static_cast<uint64_t>(back) * (total - a)) / total);
  };
  return {mix(r), mix(g), mix(b)};
}

// Dark to bright, for a text cell without colour: its brightness picks the character.
const char kRamp[] = " .:-=+*#%@";
const int kRampSteps = sizeof(kRamp) - 1;

// Rec. 709 luma of a cell's two halves, 0 to 255.
int brightness(const Rgb (&cell)[2]) {
  int sum = 0;
  for (const Rgb& c : cell) sum += (2126 * c.r + 7152 * c.g + 722 * c.b) / 10000;
  return sum / 2;
}

}  // namespace

void print_preview(const bn::png::Image& image, int columns, bool colour) {
  if (image.width == 0 || image.height == 0) return;
  const uint64_t out_w = columns > 0 && static_cast<uint64_t>(columns) < image.width ? columns : image.width;
  // A text cell is about twice as tall as wide and holds two pixel rows (upper half block).
  uint64_t out_h = (static_cast<uint64_t>(image.height) * out_w + image.width / 2) / image.width;
  if (out_h == 0) out_h = 1;
  out_h += out_h & 1;
  std::string line;
  char esc[64];
  for (uint64_t row = 0; row < out_h; row += 2) {
    line.clear();
    Rgb fg = {-1, -1, -1}, bg = {-1, -1, -1};
    for (uint64_t col = 0; col < out_w; col++) {
      const uint64_t x0 = col * image.width / out_w;
      uint64_t x1 = (col + 1) * image.width / out_w;
      if (x1 == x0) x1 = x0 + 1;
      Rgb cell[2];
      for (int half = 0; half < 2; half++) {
        const uint64_t r = row + half;
        uint64_t y0 = r * image.height / out_h;
        uint64_t y1 = (r + 1) * image.height / out_h;
        if (y0 >= image.height) y0 = image.height - 1;
        if (y1 <= y0) y1 = y0 + 1;
        // In colour transparency shows over a grey checkerboard; in characters over black, so
        // that what is transparent stays blank.
        const bool dark = ((col / 4) + (r / 4)) % 2 == 0;
        cell[half] = box_colour(image, x0, x1, y0, y1, !colour ? 0 : dark ? 102 : 153);
      }
      if (!colour) {
        line += kRamp[brightness(cell) * kRampSteps / 256];
        continue;
      }
      // Upper half block: the foreground paints the upper pixel, the background the lower one.
      // Colours are sent only when they change.
      if (cell[0].r != fg.r || cell[0].g != fg.g || cell[0].b != fg.b) {
        std::snprintf(esc, sizeof(esc), "\x1b[38;2;%d;%d;%dm", cell[0].r, cell[0].g, cell[0].b);
        line += esc;
        fg = cell[0];
      }
      if (cell[1].r != bg.r || cell[1].g != bg.g || cell[1].b != bg.b) {
        std::snprintf(esc, sizeof(esc), "\x1b[48;2;%d;%d;%dm", cell[1].r, cell[1].g, cell[1].b);
        line += esc;
        bg = cell[1];
      }
      line += "\xe2\x96\x80";
    }
    line += colour ? "\x1b[0m\n" : "\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
  }
}

}  // namespace bnimg
