// XCF decoding: this library's reader against SDL_image's XCF loader, side by side, on GIMP-made
// files of about 4 megapixels (two layers, the top one half opaque at an offset), saved with
// RLE and with zlib tiles, and one whose top layer covers the canvas with an alpha that changes
// at almost every pixel (RLE). SDL_image reads RLE and raw tiles only.
//
// The files are made from the shared photos by scripts/fixtures/make_xcf_fixtures.sh --bench
// (GIMP 2.10) into $BN_XCF_BENCH_DIR, default build/bench-data/xcf; this program runs the script
// when they are missing.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "codec/image.h"
#include "host/sim_host.h"

#ifdef BN_HAVE_SDL2_IMAGE
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#endif

namespace {

std::vector<uint8_t> read_all(const std::string& path) {
  std::vector<uint8_t> v;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return v;
  uint8_t buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) v.insert(v.end(), buf, buf + n);
  std::fclose(f);
  return v;
}

double now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

// Best milliseconds per decode of each of two decoders, their runs interleaved so that both
// see the same machine load. A decoder given as null is skipped (its result stays -1).
template <typename A, typename B>
void best_ms(A&& a, B* b, double& a_ms, double& b_ms, int runs = 15) {
  a_ms = b_ms = -1;
  const bool have_b = b != nullptr && (*b)();
  if (!a()) return;  // warm-up, and the decoder must succeed
  double best_a = 1e30, best_b = 1e30;
  for (int i = 0; i < runs; i++) {
    double t0 = now();
    a();
    best_a = std::min(best_a, (now() - t0) * 1e3);
    if (have_b) {
      t0 = now();
      (*b)();
      best_b = std::min(best_b, (now() - t0) * 1e3);
    }
  }
  a_ms = best_a;
  if (have_b) b_ms = best_b;
}

bool decode_bn(const std::vector<uint8_t>& file) {
  bn::png::Image image;
  return bn::png::load_memory(file.data(), file.size(), image);
}

#ifdef BN_HAVE_SDL2_IMAGE
bool decode_sdl(const std::vector<uint8_t>& file) {
  SDL_RWops* rw = SDL_RWFromConstMem(file.data(), static_cast<int>(file.size()));
  SDL_Surface* s = IMG_LoadXCF_RW(rw);
  SDL_RWclose(rw);
  if (s == nullptr) return false;
  SDL_FreeSurface(s);
  return true;
}
#endif

}  // namespace

int main() {
  const char* env = std::getenv("BN_XCF_BENCH_DIR");
  const std::string dir = env ? env : std::string(BN_SOURCE_DIR) + "/build/bench-data/xcf";
  const std::string rle_path = dir + "/bench-rle.xcf", zlib_path = dir + "/bench-zlib.xcf";
  const std::string alpha_path = dir + "/bench-alpha-rle.xcf";
  if (read_all(rle_path).empty() || read_all(zlib_path).empty() || read_all(alpha_path).empty()) {
    const std::string cmd = std::string(BN_SOURCE_DIR) + "/scripts/fixtures/make_xcf_fixtures.sh --bench '" + dir + "'";
    std::printf("making the benchmark files: %s\n", cmd.c_str());
    std::fflush(stdout);
    if (std::system(cmd.c_str()) != 0) std::printf("(the script failed)\n");
  }
  bnhost::SimHost& host = bnhost::SimHost::instance();
  host.reset();
  host.install();
  host.set_budget(0);

  struct File {
    const char* label;
    std::string path;
    bool sdl_reads;
  };
  const File files[] = {{"RLE", rle_path, true}, {"zlib", zlib_path, false}, {"alpha", alpha_path, true}};
  std::printf("%-6s %10s %12s %12s %8s\n", "tiles", "MB", "bnimage ms", "SDL_image ms", "ratio");
  for (const File& f : files) {
    const std::vector<uint8_t> bytes = read_all(f.path);
    if (bytes.empty()) {
      std::printf("%-6s missing (%s); GIMP and ../shared/corpora/photos are needed to make it\n", f.label, f.path.c_str());
      continue;
    }
    bn::png::Image probe;
    if (!bn::png::load_memory(bytes.data(), bytes.size(), probe)) {
      std::printf("%-6s bnimage cannot decode %s\n", f.label, f.path.c_str());
      continue;
    }
    const double mp = probe.width * double(probe.height) / 1e6;
    probe = bn::png::Image();
    auto ours_run = [&] { return decode_bn(bytes); };
    double ours = -1, theirs = -1;
#ifdef BN_HAVE_SDL2_IMAGE
    auto sdl_run = [&] { return decode_sdl(bytes); };
    best_ms(ours_run, f.sdl_reads ? &sdl_run : static_cast<decltype(sdl_run)*>(nullptr), ours, theirs);
#else
    best_ms(ours_run, static_cast<decltype(ours_run)*>(nullptr), ours, theirs);
#endif
    std::printf("%-6s %10.1f %12.2f ", f.label, bytes.size() / 1e6, ours);
    if (theirs > 0)
      std::printf("%12.2f %7.2fx\n", theirs, theirs / ours);
    else
      std::printf("%12s %8s\n", "n/a", "");
    std::printf("       %.2f megapixels, bnimage %.0f MP/s\n", mp, mp / (ours / 1e3));
  }
#ifndef BN_HAVE_SDL2_IMAGE
  std::printf("SDL2_image not found: its column is empty\n");
#endif
  host.uninstall();
  return 0;
}
