// PNG writing, side by side: bnimage's whole save (filter choice, stored deflate, checksums, the
// file layer and the host's store, all in the simulated host), bnimage's chunk building alone,
// libpng at compression level 0 with the filters None, Sub and Up writing to memory, and a
// plain memcpy of the image bytes. Prints MB/s of RGBA input and the ratios.
//
// On Linux every fresh block of memory costs page faults and the kernel's zeroing, which the
// boot machine does not have; the whole save takes three fresh blocks a call (its chunk buffer,
// the file layer's buffer, the store's copy). The save is timed twice: with the C library's
// default malloc (large blocks mapped and unmapped each call), and with malloc told to keep
// freed memory (the store still hands out fresh pages: the simulated host gives them back).
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "codec/image.h"
#include "codec/png/png_writer.h"
#include "host/sim_host.h"
#include "tests/support/test_support.h"

#ifdef BN_HAVE_LIBPNG
#include <png.h>
#endif

namespace {

using Clock = std::chrono::steady_clock;

struct Picture {
  std::string name;
  uint32_t width, height;
  std::vector<uint8_t> rgba;
};

// Best of a few runs of about a quarter second each: seconds per call.
double time_it(const std::function<void()>& fn) {
  fn();  // warm up: first-touch page faults, tables
  double best = 1e30;
  for (int round = 0; round < 5; round++) {
    int calls = 0;
    auto start = Clock::now();
    double elapsed = 0;
    do {
      fn();
      calls++;
      elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    } while (elapsed < 0.25);
    best = std::min(best, elapsed / calls);
  }
  return best;
}

Picture synthetic(uint32_t w, uint32_t h) {
  Picture p{"synthetic gradient", w, h, std::vector<uint8_t>(static_cast<size_t>(w) * h * 4)};
  for (uint32_t y = 0; y < h; y++) {
    for (uint32_t x = 0; x < w; x++) {
      uint8_t* q = &p.rgba[(static_cast<size_t>(y) * w + x) * 4];
      q[0] = static_cast<uint8_t>(x + y);
      q[1] = static_cast<uint8_t>((x * 7) ^ y);
      q[2] = static_cast<uint8_t>(y * 3);
      q[3] = static_cast<uint8_t>(255 - (x & 63));
    }
  }
  return p;
}

bool photo(const std::string& path, Picture& out) {
  auto bytes = bntest::read_file(path);
  if (!bytes) return false;
  bn::png::Image image;
  if (!bn::png::load_memory(bytes->data(), bytes->size(), image)) return false;
  out.name = path.substr(path.rfind('/') + 1);
  out.width = image.width;
  out.height = image.height;
  out.rgba.assign(image.pixels.begin(), image.pixels.end());
  return true;
}

#ifdef BN_HAVE_LIBPNG
struct MemoryOut {
  std::vector<uint8_t> bytes;
};

void write_to_memory(png_structp png, png_bytep data, png_size_t len) {
  auto* out = static_cast<MemoryOut*>(png_get_io_ptr(png));
  out->bytes.insert(out->bytes.end(), data, data + len);
}
void flush_nothing(png_structp) {}

size_t libpng_level0(const Picture& p, MemoryOut& out) {
  out.bytes.clear();
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return 0;
  }
  png_set_write_fn(png, &out, write_to_memory, flush_nothing);
  png_set_compression_level(png, 0);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE | PNG_FILTER_SUB | PNG_FILTER_UP);
  png_set_IHDR(png, info, p.width, p.height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE,
               PNG_FILTER_TYPE_BASE);
  png_write_info(png, info);
  for (uint32_t y = 0; y < p.height; y++) {
    png_write_row(png, const_cast<png_bytep>(&p.rgba[static_cast<size_t>(y) * p.width * 4]));
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out.bytes.size();
}
#endif

double time_save(const Picture& p) {
  bnhost::SimHost& host = bnhost::SimHost::instance();
  return time_it([&] {
    if (!bn::png::save_png_rgba8_file("bench.png", p.rgba.data(), static_cast<int>(p.width), static_cast<int>(p.height))) {
      std::fprintf(stderr, "bnimage save failed\n");
      std::exit(1);
    }
    host.remove_file("bench.png");
  });
}

void run(const Picture& p, double t_save_fresh) {
  const double mb = p.rgba.size() / 1e6;
  std::printf("\n%s, %ux%u (%.1f MB of RGBA)\n", p.name.c_str(), p.width, p.height, mb);

  std::vector<uint8_t> copy(p.rgba.size());
  double t_memcpy = time_it([&] { std::memcpy(copy.data(), p.rgba.data(), p.rgba.size()); });

  double t_save = time_save(p);
  bn::vector<uint8_t> idat;
  double t_build = time_it([&] {
    bn::png::build_png_idat(p.rgba.data(), p.width, p.height, idat);
    idat.reset();
  });

  std::printf("  %-44s %9.0f MB/s\n", "memcpy of the image bytes", mb / t_memcpy);
  std::printf("  %-44s %9.0f MB/s  %.2fx memcpy\n", "bnimage whole save, fresh memory each call", mb / t_save_fresh,
              t_memcpy / t_save_fresh);
  std::printf("  %-44s %9.0f MB/s  %.2fx memcpy\n", "bnimage whole save, malloc keeping memory", mb / t_save,
              t_memcpy / t_save);
  std::printf("  %-44s %9.0f MB/s  %.2fx memcpy\n", "bnimage chunk building alone", mb / t_build, t_memcpy / t_build);
#ifdef BN_HAVE_LIBPNG
  MemoryOut out;
  out.bytes.reserve(p.rgba.size() + p.rgba.size() / 100 + 4096);
  double t_libpng = time_it([&] { libpng_level0(p, out); });
  std::printf("  %-44s %9.0f MB/s  %.2fx memcpy\n", "libpng level 0, filters None/Sub/Up, to memory", mb / t_libpng,
              t_memcpy / t_libpng);
  std::printf("  bnimage whole save vs libpng level 0: %.2fx faster (fresh memory: %.2fx)\n", t_libpng / t_save,
              t_libpng / t_save_fresh);
#else
  std::printf("  libpng: not found at build time; that comparison is skipped\n");
#endif
}

}  // namespace

int main() {
  bnhost::SimHost& host = bnhost::SimHost::instance();
  host.install();
  host.set_budget(8ull << 30);
  std::vector<Picture> pictures;
  pictures.push_back(synthetic(1920, 1080));
  pictures.push_back(synthetic(4096, 4096));
  if (auto corpora = bntest::corpora_dir()) {
    Picture ph;
    if (photo(*corpora + "/photos/harvesters.png", ph)) pictures.push_back(ph);
  } else {
    std::printf("(../shared/corpora is not here: the photo case is skipped)\n");
  }
  std::vector<double> fresh;
  for (const Picture& p : pictures) fresh.push_back(time_save(p));
  mallopt(M_MMAP_MAX, 0);  // from here on, freed memory stays with the process
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  for (size_t i = 0; i < pictures.size(); i++) run(pictures[i], fresh[i]);
  return 0;
}
