// Binary PPM (P6, 8-bit samples) read by the tool itself, the counterpart of the PAM it
// writes: QEMU's screen dumps come this way, and leave as PNG through the library's writer.
#include <cctype>
#include <fstream>
#include <iterator>
#include <vector>

#include "tools/bnimg.h"

namespace bnimg {
namespace {

// The next header number after white space and comments; false at anything else.
bool header_number(const std::vector<uint8_t>& b, size_t& at, uint64_t& value) {
  for (;;) {
    while (at < b.size() && std::isspace(b[at])) at++;
    if (at < b.size() && b[at] == '#') {
      while (at < b.size() && b[at] != '\n') at++;
      continue;
    }
    break;
  }
  if (at >= b.size() || !std::isdigit(b[at])) return false;
  value = 0;
  while (at < b.size() && std::isdigit(b[at]) && value < (uint64_t(1) << 32)) value = value * 10 + (b[at++] - '0');
  return true;
}

}  // namespace

bool is_ppm_name(const std::string& path) {
  return path.size() > 4 && (path.compare(path.size() - 4, 4, ".ppm") == 0 || path.compare(path.size() - 4, 4, ".PPM") == 0);
}

std::string read_ppm(const std::string& path, bn::png::Image& image) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "cannot be read";
  const std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  size_t at = 2;
  uint64_t w, h, maxval;
  if (b.size() < 2 || b[0] != 'P' || b[1] != '6' || !header_number(b, at, w) || !header_number(b, at, h) ||
      !header_number(b, at, maxval) || at >= b.size() || !std::isspace(b[at])) {
    return "not a binary PPM (P6)";
  }
  at++;
  if (maxval != 255) return "ppm: only 8-bit samples (maxval 255) are read";
  if (w == 0 || h == 0 || w > 65535 || h > 65535 || b.size() - at < w * h * 3) return "ppm: the pixels are cut short";
  image.width = uint32_t(w);
  image.height = uint32_t(h);
  if (!image.pixels.try_resize(w * h * 4)) return "ppm: no memory for the picture";
  for (uint64_t i = 0; i < w * h; i++) {
    for (int c = 0; c < 3; c++) image.pixels[4 * i + c] = b[at + 3 * i + c];
    image.pixels[4 * i + 3] = 255;
  }
  return "";
}

}  // namespace bnimg
