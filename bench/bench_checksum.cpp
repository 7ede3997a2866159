// CRC-32 and Adler-32, side by side: this library's selected form and each of its forms that
// this processor runs, libdeflate and zlib, on 64 KiB (in cache) and 16 MiB (from memory) of
// random bytes. Rounds are interleaved and the best of each kept (the machine is shared).
// Prints GB/s and the ratio to libdeflate (above 1: faster).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "codec/cpu/cpu.h"
#include "codec/deflate/checksum.h"

#ifdef BN_HAVE_LIBDEFLATE
#include <libdeflate.h>
#endif
#ifdef BN_HAVE_ZLIB
#include <zlib.h>
#endif

namespace {

using Clock = std::chrono::steady_clock;

struct Contender {
  std::string name;
  std::function<uint32_t(const uint8_t*, size_t)> run;
  double best = 1e30;  // seconds per call
  uint32_t value = 0;
};

void measure(std::vector<Contender>& cs, const std::vector<uint8_t>& data, int rounds) {
  const size_t calls = std::max<size_t>(1, (size_t(256) << 20) / data.size());  // ~256 MB a round
  for (int r = 0; r < rounds; r++) {
    for (size_t k = 0; k < cs.size(); k++) {  // each round starts with another contender
      Contender& c = cs[(k + r) % cs.size()];
      uint32_t v = 0;
      const auto t0 = Clock::now();
      for (size_t i = 0; i < calls; i++) v ^= c.run(data.data(), data.size());
      const double t = std::chrono::duration<double>(Clock::now() - t0).count() / calls;
      c.best = std::min(c.best, t);
      c.value = v;
    }
  }
}

void report(const char* title, std::vector<Contender>& cs, size_t size) {
  double peer = 0;
  for (const Contender& c : cs) {
    if (c.name == "libdeflate") peer = c.best;
  }
  std::printf("%s, %zu bytes\n", title, size);
  for (const Contender& c : cs) {
    std::printf("  %-22s %7.2f GB/s", c.name.c_str(), size / c.best / 1e9);
    if (peer > 0) std::printf("   %.2fx libdeflate", peer / c.best);
    std::printf("\n");
  }
}

template <size_t N>
void add_forms(std::vector<Contender>& cs, const char* prefix, const bn::png::Variant<bn::png::ChecksumFn> (&table)[N],
               uint32_t start) {
  for (const auto& v : table) {
    if ((v.needs & ~bn::png::cpu_detected_features()) != 0) continue;
    bn::png::ChecksumFn fn = v.fn;
    cs.push_back({std::string(prefix) + " " + v.name, [fn, start](const uint8_t* p, size_t n) { return fn(start, p, n); }});
  }
}

}  // namespace

int main() {
  std::mt19937 rng(1);
  for (size_t size : {size_t(64) << 10, size_t(16) << 20}) {
    std::vector<uint8_t> data(size);
    for (auto& b : data) b = static_cast<uint8_t>(rng());

    std::vector<Contender> crc = {
        {"bnimage (selected)", [](const uint8_t* p, size_t n) { return bn::png::crc32_update(0, p, n); }}};
    add_forms(crc, "bnimage", bn::png::kCrc32Variants, 0);
#ifdef BN_HAVE_LIBDEFLATE
    crc.push_back({"libdeflate", [](const uint8_t* p, size_t n) { return libdeflate_crc32(0, p, n); }});
#endif
#ifdef BN_HAVE_ZLIB
    crc.push_back({"zlib", [](const uint8_t* p, size_t n) { return uint32_t(::crc32(0, p, uInt(n))); }});
#endif
    std::vector<Contender> adler = {{"bnimage (selected)", [](const uint8_t* p, size_t n) { return bn::png::adler32(p, n); }}};
    add_forms(adler, "bnimage", bn::png::kAdler32Variants, 1);
#ifdef BN_HAVE_LIBDEFLATE
    adler.push_back({"libdeflate", [](const uint8_t* p, size_t n) { return libdeflate_adler32(1, p, n); }});
#endif
#ifdef BN_HAVE_ZLIB
    adler.push_back({"zlib", [](const uint8_t* p, size_t n) { return uint32_t(::adler32(1, p, uInt(n))); }});
#endif
    const int rounds = 15;
    measure(crc, data, rounds);
    measure(adler, data, rounds);
    report("CRC-32", crc, size);
    report("Adler-32", adler, size);
  }
#ifndef BN_HAVE_LIBDEFLATE
  std::printf("libdeflate not found at build time: no ratios\n");
#endif
  return 0;
}
