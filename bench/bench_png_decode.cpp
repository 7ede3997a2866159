// PNG decoding to RGBA8: this library (and, when bench/run built one, another revision of it)
// against libpng (simplified API), libspng and stb_image, side by side in one process, on the
// shared photos and on the large and flat pictures of bench/support/bench_pictures.h. Prints
// MB/s of RGBA8 output (best of interleaved rounds, thread CPU time), the ratio to libpng and to
// the other revision, and this library's peak bytes per decode as counted by the simulated host,
// also as a multiple of file + output. Not a test: numbers only.
//
// The allocator is pinned for all decoders alike: by default every block of 128 KiB or more comes
// as fresh pages, which the kernel clears (a caller that keeps each picture's pixels); with
// --warm the heap keeps what is freed and hands it out again, so no decode takes a page fault.
// Left alone, glibc's malloc moves its threshold between the two with the sizes freed before, so
// one decoder's leftovers would decide the next one's page faults.
//
// Arguments: [--warm] [part of a picture name [decoder name]] to run only some.
#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/baseline.h"
#include "bench/support/bench_pictures.h"
#include "bench/support/bench_timing.h"
#include "codec/image.h"
#include "host/sim_host.h"

#ifdef BN_HAVE_LIBPNG
#include <png.h>
#endif
#ifdef BN_HAVE_SPNG
#include <spng.h>
#endif
#ifdef BN_HAVE_STB_IMAGE
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb/stb_image.h>
#endif

namespace {

using bnbench::Bytes;
using bnbench::Picture;

// One decoder: decodes to RGBA8 and answers the pixel count, or 0 on failure. Every decoder
// takes fresh output storage for every picture, as a caller that keeps the pixels would; the
// peers that write into a caller's buffer get one without a zero fill.
using Decoder = std::function<size_t(const Bytes&)>;

size_t decode_bn(const Bytes& file) {
  bn::png::Image image;
  if (!bn::png::load_memory(file.data(), file.size(), image)) return 0;
  return size_t(image.width) * image.height;
}

#ifdef BN_HAVE_BASELINE
size_t decode_baseline(const Bytes& file) { return baseline_load_memory(file.data(), file.size()); }
#endif

#ifdef BN_HAVE_LIBPNG
size_t decode_libpng(const Bytes& file) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, file.data(), file.size())) return 0;
  image.format = PNG_FORMAT_RGBA;
  std::unique_ptr<uint8_t[]> out(new uint8_t[PNG_IMAGE_SIZE(image)]);
  if (!png_image_finish_read(&image, nullptr, out.get(), 0, nullptr)) return 0;
  return size_t(image.width) * image.height;
}
#endif

#ifdef BN_HAVE_SPNG
size_t decode_spng(const Bytes& file) {
  spng_ctx* ctx = spng_ctx_new(0);
  if (ctx == nullptr) return 0;
  size_t pixels = 0;
  spng_ihdr ihdr;
  size_t size = 0;
  if (spng_set_png_buffer(ctx, file.data(), file.size()) == 0 && spng_get_ihdr(ctx, &ihdr) == 0 &&
      spng_decoded_image_size(ctx, SPNG_FMT_RGBA8, &size) == 0) {
    std::unique_ptr<uint8_t[]> out(new uint8_t[size]);
    if (spng_decode_image(ctx, out.get(), size, SPNG_FMT_RGBA8, 0) == 0) pixels = size_t(ihdr.width) * ihdr.height;
  }
  spng_ctx_free(ctx);
  return pixels;
}
#endif

#ifdef BN_HAVE_STB_IMAGE
size_t decode_stb(const Bytes& file) {
  int w = 0, h = 0, n = 0;
  stbi_uc* p = stbi_load_from_memory(file.data(), int(file.size()), &w, &h, &n, 4);
  if (p == nullptr) return 0;
  stbi_image_free(p);
  return size_t(w) * h;
}
#endif

struct Peer {
  std::string name;
  Decoder decode;
};

// This library's peak bytes for one decode of file, over what was live before it.
uint64_t peak_bytes(const Decoder& decode, const Bytes& file) {
  bnhost::SimHost& host = bnhost::SimHost::instance();
  const uint64_t before = host.stats().live_bytes;
  host.reset_peak();
  decode(file);
  return host.stats().peak_bytes - before;
}

}  // namespace

int main(int argc, char** argv) {
  const bool warm = argc > 1 && std::string(argv[1]) == "--warm";
  if (warm) {
    argc--;
    argv++;
  }
  const std::string only_picture = argc > 1 ? argv[1] : "";
  const std::string only_peer = argc > 2 ? argv[2] : "";
  if (warm) {
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    std::printf("(warm heap: freed memory is reused, no page faults)\n");
  } else {
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    std::printf("(fresh pages for every block of 128 KiB or more; --warm for a heap that reuses them)\n");
  }
  bnhost::SimHost::instance().reset();
  bnhost::SimHost::instance().install();

  std::vector<Picture> pictures = bnbench::photo_pictures();
  if (pictures.empty()) std::printf("(../shared/corpora is not here: no photos)\n");
  for (Picture& p : bnbench::made_pictures()) pictures.push_back(std::move(p));

  std::vector<Peer> peers = {{"bnimage", decode_bn}};
#ifdef BN_HAVE_BASELINE
  peers.push_back({BN_BASELINE_NAME, decode_baseline});
#else
  std::printf("(no other revision built: bench/run builds one from BN_BENCH_BASELINE, main by default)\n");
#endif
#ifdef BN_HAVE_LIBPNG
  peers.push_back({"libpng", decode_libpng});
#else
  std::printf("(libpng not found: skipped)\n");
#endif
#ifdef BN_HAVE_SPNG
  peers.push_back({"libspng", decode_spng});
#else
  std::printf("(libspng not found: skipped)\n");
#endif
#ifdef BN_HAVE_STB_IMAGE
  peers.push_back({"stb_image", decode_stb});
#else
  std::printf("(stb_image not found: skipped)\n");
#endif
  if (!only_peer.empty()) {
    peers.erase(std::remove_if(peers.begin() + 1, peers.end(), [&](const Peer& p) { return only_peer != p.name; }),
                peers.end());
  }
  // Columns of the ratios: libpng's and the other revision's places among the peers (0: absent).
  size_t libpng = 0, baseline = 0;
  for (size_t k = 1; k < peers.size(); k++) {
    if (peers[k].name == "libpng") libpng = k;
#ifdef BN_HAVE_BASELINE
    if (peers[k].name == BN_BASELINE_NAME) baseline = k;
#endif
  }

  std::printf("%-26s %9s", "picture (MB/s of RGBA8)", "file kB");
  for (const Peer& p : peers) std::printf(" %10s", p.name.c_str());
  std::printf(" %8s", "/libpng");
  if (baseline) std::printf(" %8s", ("/" + peers[baseline].name).substr(0, 8).c_str());
  std::printf(" %9s %6s", "peak MB", "/(f+o)");
  if (baseline) std::printf(" %9s %6s", "peak MB", "/(f+o)");
  std::printf("\n");
  for (const Picture& pic : pictures) {
    if (pic.name.find(only_picture) == std::string::npos) continue;
    const double out_bytes = double(pic.width) * pic.height * 4;
    std::vector<std::function<bool()>> runs;
    for (const Peer& p : peers) runs.push_back([&] { return p.decode(pic.file) != 0; });
    // Large pictures take a tenth of a second a decode: fewer rounds, one decode a batch.
    const int rounds = pic.large ? 7 : 15;
    const std::vector<double> rates = bnbench::best_rates(runs, out_bytes / 1e6, rounds, pic.large ? 0 : 0.02);
    std::printf("%-26s %9.1f", pic.name.c_str(), pic.file.size() / 1000.0);
    for (double r : rates) {
      if (r == 0) {
        std::printf(" %10s", "refused");
      } else {
        std::printf(" %10.1f", r);
      }
    }
    if (libpng && rates[0] > 0 && rates[libpng] > 0) {
      std::printf(" %7.2fx", rates[0] / rates[libpng]);
    } else {
      std::printf(" %8s", "");
    }
    if (baseline) {
      if (rates[0] > 0 && rates[baseline] > 0) {
        std::printf(" %7.2fx", rates[0] / rates[baseline]);
      } else {
        std::printf(" %8s", "");
      }
    }
    // Peak bytes of this library, and of the other revision when there is one.
    const double both = double(pic.file.size()) + out_bytes;
    std::vector<size_t> counted = {0};
    if (baseline) counted.push_back(baseline);
    for (size_t k : counted) {
      if (!(rates[k] > 0)) {
        std::printf(" %9s %6s", "", "");
        continue;
      }
      const uint64_t peak = peak_bytes(peers[k].decode, pic.file);
      std::printf(" %9.1f %6.2f", peak / 1e6, peak / both);
    }
    std::printf("\n");
    std::fflush(stdout);
  }
  return 0;
}
