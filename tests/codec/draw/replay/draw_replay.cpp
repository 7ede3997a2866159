// The hosted half of the boot machine's screen test: draws a list of screen operations with
// bn::draw onto a WIDTH x HEIGHT xrgb8888 framebuffer, as the machine's screen module does,
// and writes the result as a binary PPM, for comparison with the machine's screen dump.
// Usage: bn_draw_replay OPS STORE_DIR WIDTH HEIGHT OUT.ppm
// OPS lines: "clear R G B", "draw NAME X Y [W H [MODE]]", "show NAME [MODE]".
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "codec/draw/draw.h"
#include "codec/image.h"
#include "host/sim_host.h"

namespace {

using namespace bn::draw;

Placement mode_of(const std::string& name, Placement fallback) {
  Placement p = fallback;
  if (!name.empty() && !placement_from_name(name.c_str(), &p)) std::fprintf(stderr, "unknown mode %s\n", name.c_str());
  return p;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: bn_draw_replay OPS STORE_DIR WIDTH HEIGHT OUT.ppm\n");
    return 2;
  }
  bnhost::SimHost& host = bnhost::SimHost::instance();
  host.reset();
  host.install();
  const uint32_t w = std::stoul(argv[3]), h = std::stoul(argv[4]);
  std::vector<uint8_t> fb(size_t(w) * h * 4, 0);
  const Surface screen = {fb.data(), fb.size(), w, h, uint64_t(w) * 4, PixelFormat::xrgb8888};
  std::map<std::string, bn::png::Image> pictures;
  auto picture = [&](const std::string& name) -> const bn::png::Image& {
    bn::png::Image& image = pictures[name];
    if (image.width == 0) {
      std::ifstream in(std::string(argv[2]) + "/" + name, std::ios::binary);
      const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      if (!bn::png::load_memory(bytes.data(), bytes.size(), image)) std::fprintf(stderr, "cannot load %s\n", name.c_str());
    }
    return image;
  };
  std::ifstream ops(argv[1]);
  std::string line;
  int status = 0;
  while (std::getline(ops, line)) {
    std::istringstream words(line);
    std::string op, name, mode;
    words >> op;
    bool ok = true;
    if (op == "clear") {
      int r = 0, g = 0, b = 0;
      words >> r >> g >> b;
      ok = clear(screen, {0, 0, w, h}, {uint8_t(r), uint8_t(g), uint8_t(b)});
    } else if (op == "draw") {
      int64_t x = 0, y = 0, rw = -1, rh = -1;
      words >> name >> x >> y >> rw >> rh >> mode;
      const bn::png::Image& image = picture(name);
      const bool sized = rw >= 0;
      const Rect area = {x, y, sized ? rw : image.width, sized ? rh : image.height};
      ok = place(screen, picture_of(image), area, sized ? mode_of(mode, Placement::stretch) : Placement::centre,
                 Blend::over, Filter::smooth);
    } else if (op == "show") {
      words >> name >> mode;
      const bn::png::Image& image = picture(name);
      ok = clear(screen, {0, 0, w, h}, {0, 0, 0}) &&
           place(screen, picture_of(image), {0, 0, w, h}, mode_of(mode, Placement::fit), Blend::over, Filter::smooth);
    }
    if (!ok) {
      std::fprintf(stderr, "failed: %s\n", line.c_str());
      status = 1;
    }
  }
  std::FILE* out = std::fopen(argv[5], "wb");
  if (out == nullptr) return 1;
  std::fprintf(out, "P6\n%u %u\n255\n", w, h);
  for (size_t i = 0; i < size_t(w) * h; i++) {
    const uint8_t rgb[3] = {fb[4 * i + 2], fb[4 * i + 1], fb[4 * i]};
    std::fwrite(rgb, 1, 3, out);
  }
  std::fclose(out);
  host.uninstall();
  return status;
}
