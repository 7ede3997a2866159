// PNG decoding to RGBA8: this library against libpng (simplified API), libspng and stb_image,
// side by side on the shared photos and on two large pictures made from one of them (tiled,
// then written by libpng as RGBA and as RGB). Prints MB/s of RGBA8 output and the ratio to
// libpng. Not a test: numbers only.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "codec/image.h"
#include "host/sim_host.h"
#include "tests/support/test_support.h"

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

using Bytes = std::vector<uint8_t>;

struct Picture {
  std::string name;
  Bytes file;
  uint32_t width = 0, height = 0;
};

// One decoder: decodes to RGBA8 and answers the pixel count, or 0 on failure. Every decoder
// takes fresh output storage for every picture, as a caller that keeps the pixels would; the
// peers that write into a caller's buffer get one without a zero fill. out is used only to
// make a picture for the benchmark.
using Decoder = std::function<size_t(const Bytes&, Bytes*)>;

size_t decode_bn(const Bytes& file, Bytes*) {
  bn::png::Image image;
  if (!bn::png::load_memory(file.data(), file.size(), image)) return 0;
  // The pixels stay in the library's own vector; copying them out would time a memcpy.
  return size_t(image.width) * image.height;
}

#ifdef BN_HAVE_LIBPNG
size_t decode_libpng(const Bytes& file, Bytes* keep) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, file.data(), file.size())) return 0;
  image.format = PNG_FORMAT_RGBA;
  const size_t size = PNG_IMAGE_SIZE(image);
  std::unique_ptr<uint8_t[]> out(new uint8_t[size]);
  if (!png_image_finish_read(&image, nullptr, out.get(), 0, nullptr)) return 0;
  if (keep != nullptr) keep->assign(out.get(), out.get() + size);
  return size_t(image.width) * image.height;
}

bool encode_libpng(const Bytes& rgba, uint32_t w, uint32_t h, bool alpha, Bytes& file) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = w;
  image.height = h;
  image.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
  Bytes src;
  if (alpha) {
    src = rgba;
  } else {
    for (size_t i = 0; i < rgba.size(); i += 4) src.insert(src.end(), &rgba[i], &rgba[i] + 3);
  }
  png_alloc_size_t size = 0;
  if (!png_image_write_get_memory_size(image, size, 0, src.data(), 0, nullptr)) return false;
  file.resize(size);
  if (!png_image_write_to_memory(&image, file.data(), &size, 0, src.data(), 0, nullptr)) return false;
  file.resize(size);
  return true;
}
#endif

#ifdef BN_HAVE_SPNG
size_t decode_spng(const Bytes& file, Bytes*) {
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
size_t decode_stb(const Bytes& file, Bytes*) {
  int w = 0, h = 0, n = 0;
  stbi_uc* p = stbi_load_from_memory(file.data(), int(file.size()), &w, &h, &n, 4);
  if (p == nullptr) return 0;
  stbi_image_free(p);
  return size_t(w) * h;
}
#endif

// Best of several timed rounds, each repeating the decode for at least 50 ms: MB/s of RGBA8.
double measure(const Decoder& decode, const Bytes& file) {
  const size_t pixels = decode(file, nullptr);
  if (pixels == 0) return 0;
  double best = 0;
  for (int round = 0; round < 5; round++) {
    int reps = 0;
    const auto start = std::chrono::steady_clock::now();
    double elapsed = 0;
    do {
      decode(file, nullptr);
      reps++;
      elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    } while (elapsed < 0.05);
    best = std::max(best, double(pixels) * 4 * reps / elapsed / 1e6);
  }
  return best;
}

}  // namespace

// Optional arguments: a part of the picture names to run, and one peer to run alone.
int main(int argc, char** argv) {
  const std::string only_picture = argc > 1 ? argv[1] : "";
  const std::string only_peer = argc > 2 ? argv[2] : "";
  bnhost::SimHost::instance().reset();
  bnhost::SimHost::instance().install();

  std::vector<Picture> pictures;
  auto corpora = bntest::corpora_dir();
  if (!corpora) {
    std::printf("bench_png_decode: ../shared/corpora is not here; nothing to measure\n");
    return 0;
  }
  const std::string photos = *corpora + "/photos";
  for (const std::string& path : bntest::list_files(photos, ".png")) {
    auto bytes = bntest::read_file(path);
    if (bytes) pictures.push_back({path.substr(path.find_last_of('/') + 1), *bytes});
  }
  std::sort(pictures.begin(), pictures.end(), [](const Picture& a, const Picture& b) { return a.name < b.name; });

#ifdef BN_HAVE_LIBPNG
  // Large pictures: harvesters tiled 3 x 3 (3495 x 2577), written by libpng.
  for (const Picture& p : pictures) {
    if (p.name != "harvesters.png") continue;
    Bytes rgba;
    if (decode_libpng(p.file, &rgba) == 0) break;
    png_image probe;
    std::memset(&probe, 0, sizeof probe);
    probe.version = PNG_IMAGE_VERSION;
    png_image_begin_read_from_memory(&probe, p.file.data(), p.file.size());
    const uint32_t w = probe.width, h = probe.height;
    png_image_free(&probe);
    Bytes big(size_t(w) * 3 * h * 3 * 4);
    for (uint32_t y = 0; y < 3 * h; y++) {
      for (uint32_t tx = 0; tx < 3; tx++) {
        std::memcpy(&big[(size_t(y) * 3 * w + size_t(tx) * w) * 4], &rgba[size_t(y % h) * w * 4], size_t(w) * 4);
      }
    }
    Bytes file;
    if (encode_libpng(big, 3 * w, 3 * h, true, file)) pictures.push_back({"harvesters-3x3-rgba.png", file});
    if (encode_libpng(big, 3 * w, 3 * h, false, file)) pictures.push_back({"harvesters-3x3-rgb.png", file});
    break;
  }
#endif

  struct Peer {
    const char* name;
    Decoder decode;
  };
  std::vector<Peer> peers = {{"bnimage", decode_bn}};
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
    peers.erase(std::remove_if(peers.begin(), peers.end(), [&](const Peer& p) { return only_peer != p.name; }),
                peers.end());
  }
  std::printf("%-28s %10s", "picture (MB/s of RGBA8)", "kB");
  for (const Peer& p : peers) std::printf(" %10s", p.name);
  std::printf("   bnimage/libpng\n");
  for (const Picture& pic : pictures) {
    if (pic.name.find(only_picture) == std::string::npos) continue;
    std::printf("%-28s %10.1f", pic.name.c_str(), pic.file.size() / 1000.0);
    std::vector<double> speeds;
    for (const Peer& p : peers) {
      speeds.push_back(measure(p.decode, pic.file));
      if (speeds.back() == 0) {
        std::printf(" %10s", "refused");
      } else {
        std::printf(" %10.1f", speeds.back());
      }
    }
    if (peers.size() > 1 && peers[1].name == std::string("libpng") && speeds[1] > 0 && speeds[0] > 0) std::printf("   %.2fx", speeds[0] / speeds[1]);
    std::printf("\n");
  }
  return 0;
}
