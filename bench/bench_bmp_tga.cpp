// BMP and TGA decoding speed against stb_image, side by side.
//
// Inputs: the BMP and TGA photos of the shared corpora as they are, and larger pictures built
// here from them (the photo tiled 3 x 3, then written as 24- and 32-bit BMP and as raw and
// run-length TGA of 24 and 32 bits), and the 16 Mpx photo of bench/run's pictures
// (photo-base-rgba.png) written as raw TGA of 24 and 32 bits. Each decoder decodes each file repeatedly; the best time
// counts. Both must produce the same RGBA pixels.
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/support/bench_pictures.h"
#include "codec/image.h"
#include "host/sim_host.h"
#include "tests/support/test_support.h"

#ifdef BN_HAVE_STB_IMAGE
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_BMP
#define STBI_ONLY_TGA
#include <stb/stb_image.h>
#endif

namespace {

using Bytes = std::vector<uint8_t>;

struct Picture {
  uint32_t width = 0, height = 0;
  Bytes rgba;
};

void put16(Bytes& b, uint32_t v) {
  b.push_back(v & 0xFF);
  b.push_back((v >> 8) & 0xFF);
}
void put32(Bytes& b, uint32_t v) {
  put16(b, v & 0xFFFF);
  put16(b, v >> 16);
}

Picture tiled(const Picture& p, int n) {
  Picture t;
  t.width = p.width * n;
  t.height = p.height * n;
  t.rgba.resize(static_cast<size_t>(t.width) * t.height * 4);
  for (uint32_t y = 0; y < t.height; y++) {
    for (int k = 0; k < n; k++) {
      std::memcpy(&t.rgba[(static_cast<size_t>(y) * t.width + k * p.width) * 4],
                  &p.rgba[static_cast<size_t>(y % p.height) * p.width * 4], p.width * 4);
    }
  }
  return t;
}

// BMP with a 124-byte header, bottom to top; 32 bits with bit fields including alpha.
Bytes write_bmp(const Picture& p, int bits) {
  const uint32_t stride = (bits * p.width + 31) / 32 * 4;
  Bytes b = {'B', 'M'};
  put32(b, 14 + 124 + stride * p.height);
  put32(b, 0);
  put32(b, 14 + 124);
  put32(b, 124);
  put32(b, p.width);
  put32(b, p.height);
  put16(b, 1);
  put16(b, bits);
  put32(b, bits == 32 ? 3 : 0);
  put32(b, stride * p.height);
  put32(b, 2835);
  put32(b, 2835);
  put32(b, 0);
  put32(b, 0);
  put32(b, 0x00FF0000);
  put32(b, 0x0000FF00);
  put32(b, 0x000000FF);
  put32(b, 0xFF000000);
  b.resize(14 + 124, 0);
  for (uint32_t r = 0; r < p.height; r++) {
    const uint8_t* row = &p.rgba[static_cast<size_t>(p.height - 1 - r) * p.width * 4];
    for (uint32_t x = 0; x < p.width; x++) {
      b.insert(b.end(), {row[4 * x + 2], row[4 * x + 1], row[4 * x]});
      if (bits == 32) b.push_back(row[4 * x + 3]);
    }
    b.resize(b.size() + (stride - p.width * (bits / 8)), 0);
  }
  return b;
}

// TGA, bottom-left origin, 24 or 32 bits, raw or run-length (runs of 2 or more equal pixels,
// raw packets between them).
Bytes write_tga(const Picture& p, int bits, bool rle) {
  Bytes b(18, 0);
  b[2] = rle ? 10 : 2;
  b[12] = p.width & 0xFF;
  b[13] = p.width >> 8;
  b[14] = p.height & 0xFF;
  b[15] = p.height >> 8;
  b[16] = bits;
  b[17] = bits == 32 ? 8 : 0;
  const int bpp = bits / 8;
  std::vector<Bytes> px;
  auto value = [&](uint32_t x, uint32_t y, uint8_t* out) {
    const uint8_t* s = &p.rgba[(static_cast<size_t>(p.height - 1 - y) * p.width + x) * 4];
    out[0] = s[2];
    out[1] = s[1];
    out[2] = s[0];
    if (bpp == 4) out[3] = s[3];
  };
  const size_t n = static_cast<size_t>(p.width) * p.height;
  Bytes stored(n * bpp);
  for (uint32_t y = 0; y < p.height; y++)
    for (uint32_t x = 0; x < p.width; x++) value(x, y, &stored[(static_cast<size_t>(y) * p.width + x) * bpp]);
  if (!rle) {
    b.insert(b.end(), stored.begin(), stored.end());
    return b;
  }
  auto same = [&](size_t i, size_t j) { return std::memcmp(&stored[i * bpp], &stored[j * bpp], bpp) == 0; };
  size_t i = 0;
  while (i < n) {
    size_t run = 1;
    while (i + run < n && run < 128 && same(i, i + run)) run++;
    if (run >= 2) {
      b.push_back(static_cast<uint8_t>(0x80 | (run - 1)));
      b.insert(b.end(), &stored[i * bpp], &stored[i * bpp] + bpp);
      i += run;
      continue;
    }
    size_t raw = 1;
    while (i + raw < n && raw < 128 && !(i + raw + 1 < n && same(i + raw, i + raw + 1))) raw++;
    b.push_back(static_cast<uint8_t>(raw - 1));
    b.insert(b.end(), &stored[i * bpp], &stored[(i + raw) * bpp]);
    i += raw;
  }
  return b;
}

template <typename F>
double best_seconds(F&& f) {
  double best = 1e30, total = 0;
  for (int i = 0; i < 200 && (i < 5 || total < 0.4); i++) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    best = std::min(best, s);
    total += s;
  }
  return best;
}

bool ours(const Bytes& file, Picture& out) {
  bn::png::Image image;
  if (!bn::png::load_memory(file.data(), file.size(), image)) return false;
  out.width = image.width;
  out.height = image.height;
  out.rgba.assign(image.pixels.begin(), image.pixels.end());
  return true;
}

void run_case(const std::string& name, const Bytes& file) {
  Picture mine;
  if (!ours(file, mine)) {
    std::printf("%-34s bnimage cannot decode it\n", name.c_str());
    return;
  }
  const double mpix = mine.width * static_cast<double>(mine.height) / 1e6;
  const double t_ours = best_seconds([&] {
    bn::png::Image image;
    bn::png::load_memory(file.data(), file.size(), image);
  });
#ifdef BN_HAVE_STB_IMAGE
  int w = 0, h = 0, c = 0;
  uint8_t* theirs = stbi_load_from_memory(file.data(), static_cast<int>(file.size()), &w, &h, &c, 4);
  const bool same = theirs != nullptr && static_cast<uint32_t>(w) == mine.width &&
                    static_cast<uint32_t>(h) == mine.height && std::memcmp(theirs, mine.rgba.data(), mine.rgba.size()) == 0;
  stbi_image_free(theirs);
  const double t_stb = best_seconds([&] {
    int ww, hh, cc;
    stbi_image_free(stbi_load_from_memory(file.data(), static_cast<int>(file.size()), &ww, &hh, &cc, 4));
  });
  std::printf("%-34s %5ux%-5u %8.1f %8.1f   %6.2fx  %s\n", name.c_str(), mine.width, mine.height, mpix / t_ours,
              mpix / t_stb, t_stb / t_ours, same ? "same pixels" : "PIXELS DIFFER");
#else
  std::printf("%-34s %5ux%-5u %8.1f   (stb_image not found: no comparison)\n", name.c_str(), mine.width, mine.height,
              mpix / t_ours);
#endif
}

}  // namespace

int main(int argc, char** argv) {
  // By default freed pictures stay in the process heap, so neither decoder pays the kernel's
  // page faults for a fresh 36 MB output on every run (the boot machine has none); --cold
  // leaves glibc's defaults, where large outputs are mapped and faulted in anew each time.
  const bool cold = argc > 1 && std::strcmp(argv[1], "--cold") == 0;
  if (!cold) {
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, -1);
  }
  std::printf("heap: %s\n", cold ? "cold (fresh pages for every output)" : "warm (outputs reuse freed memory)");
  bnhost::ScopedHost host;
  const auto corpora = bntest::corpora_dir();
  if (!corpora) {
    std::printf("bench_bmp_tga: ../shared/corpora is not here; nothing to measure\n");
    return 0;
  }
  const std::string photos = *corpora + "/photos/";
  std::printf("%-34s %-11s %8s %8s   %7s\n", "file", "size", "bnimage", "stb", "ratio");
  std::printf("%-34s %-11s %8s %8s   %7s\n", "", "", "Mpix/s", "Mpix/s", "stb/bn");
  for (const char* f : {"harvesters.bmp", "hat.bmp", "bricks-color.bmp", "hibiscus.primitive.bmp", "bricks-color.tga",
                        "bricks-gray.tga", "bricks-nodither.tga"}) {
    const auto bytes = bntest::read_file(photos + f);
    if (bytes) run_case(f, *bytes);
  }
  for (const char* f : {"harvesters.bmp", "hibiscus.primitive.bmp"}) {
    const auto bytes = bntest::read_file(photos + f);
    Picture p;
    if (!bytes || !ours(*bytes, p)) continue;
    const Picture big = tiled(p, 3);
    const std::string base = std::string(f, std::strchr(f, '.')) + " x9";
    run_case(base + " bmp24", write_bmp(big, 24));
    run_case(base + " bmp32", write_bmp(big, 32));
    run_case(base + " tga24 raw", write_tga(big, 24, false));
    run_case(base + " tga32 raw", write_tga(big, 32, false));
    run_case(base + " tga24 rle", write_tga(big, 24, true));
    run_case(base + " tga32 rle", write_tga(big, 32, true));
  }
  {
    const auto bytes = bntest::read_file(bnbench::pictures_dir() + "/photo-base-rgba.png");
    Picture p;
    if (bytes && ours(*bytes, p)) {
      run_case("photo 16 Mpx tga24 raw", write_tga(p, 24, false));
      run_case("photo 16 Mpx tga32 raw", write_tga(p, 32, false));
    } else {
      std::printf("(photo-base-rgba.png not in %s; run bench/run)\n", bnbench::pictures_dir().c_str());
    }
  }
  return 0;
}
