// PNG writing, side by side: bnimage's whole save into the simulated host's store (filter
// choice, stored deflate, checksums, the file layer and the host's store), its file building
// alone, libpng at compression level 0 with its default filters and with no filter (written to
// memory, then stored the same way), and a plain memcpy of the picture's bytes. Prints MB/s of
// RGBA input, the ratios, and the peak bytes the library held during a save.
//
// On Linux every fresh block of memory costs page faults and the kernel's zeroing, which the
// boot machine does not have. The save is timed twice: with the C library's default malloc
// (large blocks mapped and unmapped each call), and with malloc told to keep freed memory (the
// simulated store reuses the pages of a removed file). Rounds are interleaved and the best of
// each kept (the machine is shared).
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

struct Contender {
  std::string name;
  std::function<void()> run;
  double best = 1e30;  // seconds per call
};

// Interleaved rounds of about a tenth of a second each; the best seconds per call of each.
void measure(std::vector<Contender>& cs, int rounds) {
  for (Contender& c : cs) c.run();  // warm up: first-touch page faults, tables
  for (int r = 0; r < rounds; r++) {
    for (size_t k = 0; k < cs.size(); k++) {
      Contender& c = cs[(k + r) % cs.size()];
      int calls = 0;
      const auto start = Clock::now();
      double elapsed = 0;
      do {
        c.run();
        calls++;
        elapsed = std::chrono::duration<double>(Clock::now() - start).count();
      } while (elapsed < 0.1);
      c.best = std::min(c.best, elapsed / calls);
    }
  }
}

// A gradient with some noise: rows that Sub and Up filter well, as a picture of a UI or a
// rendering would.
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

// A photo tiled to w x h.
bool photo(const std::string& path, uint32_t w, uint32_t h, Picture& out) {
  auto bytes = bntest::read_file(path);
  if (!bytes) return false;
  bn::png::Image image;
  if (!bn::png::load_memory(bytes->data(), bytes->size(), image)) return false;
  out.name = path.substr(path.rfind('/') + 1) + " tiled";
  out.width = w;
  out.height = h;
  out.rgba.resize(static_cast<size_t>(w) * h * 4);
  for (uint32_t y = 0; y < h; y++) {
    for (uint32_t x = 0; x < w; x++) {
      std::memcpy(&out.rgba[(static_cast<size_t>(y) * w + x) * 4],
                  &image.pixels[(static_cast<size_t>(y % image.height) * image.width + x % image.width) * 4], 4);
    }
  }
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

// Level 0; filters: 0 for libpng's default choice (all five, adaptive), else a PNG_FILTER_ mask.
size_t libpng_level0(const Picture& p, int filters, MemoryOut& out) {
  out.bytes.clear();
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return 0;
  }
  png_set_write_fn(png, &out, write_to_memory, flush_nothing);
  png_set_compression_level(png, 0);
  if (filters != 0) png_set_filter(png, PNG_FILTER_TYPE_BASE, filters);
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

void save(const Picture& p) {
  if (!bn::png::save_png_rgba8_file("bench.png", p.rgba.data(), static_cast<int>(p.width), static_cast<int>(p.height))) {
    std::fprintf(stderr, "bnimage save failed\n");
    std::exit(1);
  }
  bnhost::SimHost::instance().remove_file("bench.png");
}

void run(const Picture& p, bool keep_memory) {
  bnhost::SimHost& host = bnhost::SimHost::instance();
  const double mb = p.rgba.size() / 1e6;
  std::printf("\n%s, %ux%u (%.1f MB of RGBA), %s\n", p.name.c_str(), p.width, p.height, mb,
              keep_memory ? "malloc keeping freed memory" : "fresh memory each call");

  std::vector<uint8_t> copy(p.rgba.size());
  bn::png::PngLayout layout;
  bn::png::png_layout(p.width, p.height, layout);
  std::vector<uint8_t> file(layout.file_bytes);
  std::vector<Contender> cs = {
      {"memcpy of the picture's bytes", [&] { std::memcpy(copy.data(), p.rgba.data(), p.rgba.size()); }},
      {"bnimage whole save into the store", [&] { save(p); }},
      {"bnimage file building alone", [&] { bn::png::build_png_file(p.rgba.data(), p.width, p.height, layout, file.data()); }},
  };
#ifdef BN_HAVE_LIBPNG
  MemoryOut out;
  out.bytes.reserve(layout.file_bytes + 4096);
  auto libpng_save = [&](int filters) {
    libpng_level0(p, filters, out);
    host.put_file("libpng.png", out.bytes);
    host.remove_file("libpng.png");
  };
  cs.push_back({"libpng level 0, default filters, stored", [&] { libpng_save(0); }});
  cs.push_back({"libpng level 0, no filter, stored", [&] { libpng_save(PNG_FILTER_NONE); }});
#endif
  measure(cs, 5);
  const double t_memcpy = cs[0].best, t_save = cs[1].best;
  for (const Contender& c : cs) {
    std::printf("  %-42s %7.0f MB/s  %.2fx memcpy\n", c.name.c_str(), mb / c.best, t_memcpy / c.best);
  }
#ifdef BN_HAVE_LIBPNG
  std::printf("  bnimage save vs libpng level 0: %.2fx faster than with default filters, %.2fx than with none\n",
              cs[3].best / t_save, cs[4].best / t_save);
#else
  std::printf("  libpng: not found at build time; that comparison is skipped\n");
#endif
  host.reset_peak();
  const uint64_t live = host.stats().live_bytes;
  save(p);
  const uint64_t peak = host.stats().peak_bytes - live;
  std::printf("  peak bytes held by the library during a save: %llu (%.2fx the picture; the store keeps its own "
              "copy of the %llu-byte file)\n",
              static_cast<unsigned long long>(peak), double(peak) / p.rgba.size(),
              static_cast<unsigned long long>(layout.file_bytes));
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
    if (photo(*corpora + "/photos/harvesters.png", 1920, 1080, ph)) pictures.push_back(ph);
    if (photo(*corpora + "/photos/harvesters.png", 4096, 4096, ph)) pictures.push_back(ph);
  } else {
    std::printf("(../shared/corpora is not here: the photo cases are skipped)\n");
  }
  for (const Picture& p : pictures) run(p, false);
  mallopt(M_MMAP_MAX, 0);  // from here on, freed memory stays with the process
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  for (const Picture& p : pictures) run(p, true);
  return 0;
}
