// Inflate throughput (MB/s of output) of the Inflater, zlib and libdeflate, side by side, on
// the IDAT streams of the photos corpus and on a few MiB of text and binary data.
#include <algorithm>
#include <chrono>
#include <ctime>
#include <functional>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <string>
#include <vector>

#include "codec/deflate/inflater.h"
#include "host/sim_host.h"

#ifdef BN_HAVE_ZLIB
#include <zlib.h>
#endif
#ifdef BN_HAVE_LIBDEFLATE
#include <libdeflate.h>
#endif

namespace {

std::vector<uint8_t> read_all(const std::string& path, size_t max = ~size_t{0}) {
  std::vector<uint8_t> v;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return v;
  uint8_t buf[65536];
  size_t n;
  while (v.size() < max && (n = std::fread(buf, 1, sizeof buf, f)) > 0) v.insert(v.end(), buf, buf + n);
  std::fclose(f);
  if (v.size() > max) v.resize(max);
  return v;
}

uint32_t be32(const uint8_t* p) { return (uint32_t{p[0]} << 24) | (p[1] << 16) | (p[2] << 8) | p[3]; }

// The concatenated IDAT payloads: the image's zlib stream.
std::vector<uint8_t> idat_stream(const std::vector<uint8_t>& png) {
  std::vector<uint8_t> z;
  size_t pos = 8;
  while (png.size() >= 12 && pos <= png.size() - 12) {
    uint32_t len = be32(&png[pos]);
    if (len > png.size() - pos - 12) break;
    if (std::memcmp(&png[pos + 4], "IDAT", 4) == 0) z.insert(z.end(), &png[pos + 8], &png[pos + 8 + len]);
    pos += 12 + len;
  }
  return z;
}

struct Sample {
  std::string name;
  std::vector<uint8_t> z;
  size_t out_size;
};

// Thread CPU time: steadier than wall time on a shared machine.
double now() {
  timespec ts;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return ts.tv_sec + ts.tv_nsec * 1e-9;
}

// Best MB/s of each decoder over rounds of timed batches (at least 20 ms each), the decoders
// taking turns within a round so that a change in the machine's load touches them alike.
std::vector<double> measure(size_t out_size, const std::vector<std::function<bool()>>& runs) {
  std::vector<double> best(runs.size(), -1);
  for (size_t k = 0; k < runs.size(); k++)
    if (runs[k]()) best[k] = 0;
  for (int round = 0; round < 15; round++) {
    for (size_t k = 0; k < runs.size(); k++) {
      if (best[k] < 0) continue;
      // Batches of reps runs, doubled until one takes 20 ms: the clock is read once a batch.
      long reps = 1;
      double t0, t1;
      for (;;) {
        t0 = now();
        for (long r = 0; r < reps; r++) runs[k]();
        t1 = now();
        if (t1 - t0 >= 0.02) break;
        reps *= 2;
      }
      best[k] = std::max(best[k], static_cast<double>(out_size) * reps / (t1 - t0) / 1e6);
    }
  }
  return best;
}

#ifdef BN_HAVE_ZLIB
std::vector<uint8_t> compress(const std::vector<uint8_t>& d, int level) {
  uLongf n = compressBound(d.size());
  std::vector<uint8_t> z(n);
  compress2(z.data(), &n, d.data(), d.size(), level);
  z.resize(n);
  return z;
}
#endif

}  // namespace

int main(int argc, char** argv) {
  // Optional arguments: only the streams whose names contain one of them.
  std::vector<std::string> only(argv + 1, argv + argc);
  bnhost::SimHost::instance().install();
  std::vector<Sample> samples;
  std::string photos = std::string(BN_SOURCE_DIR) + "/../shared/corpora/photos";
  if (DIR* d = opendir(photos.c_str())) {
    std::vector<std::string> names;
    while (dirent* e = readdir(d)) {
      std::string n = e->d_name;
      if (n.size() > 4 && n.compare(n.size() - 4, 4, ".png") == 0) names.push_back(n);
    }
    closedir(d);
    std::sort(names.begin(), names.end());
    for (const std::string& n : names) {
      std::vector<uint8_t> z = idat_stream(read_all(photos + "/" + n));
      bn::vector<uint8_t> out;
      if (!bn::png::Inflater::inflate_bytes(z.data(), z.size(), out)) continue;
      samples.push_back({n, z, out.size()});
    }
  } else {
    std::printf("photos corpus not found at %s; only text and binary data\n", photos.c_str());
  }
#ifdef BN_HAVE_ZLIB
  {
    // Text: the C headers; binary: a shared library.
    std::vector<uint8_t> text;
    if (DIR* d = opendir("/usr/include")) {
      while (dirent* e = readdir(d)) {
        std::string n = e->d_name;
        if (n.size() > 2 && n.compare(n.size() - 2, 2, ".h") == 0) {
          std::vector<uint8_t> f = read_all("/usr/include/" + n);
          text.insert(text.end(), f.begin(), f.end());
        }
        if (text.size() >= (4u << 20)) break;
      }
      closedir(d);
    }
    std::vector<uint8_t> bin = read_all("/usr/lib/x86_64-linux-gnu/libstdc++.so.6", 4u << 20);
    for (int level : {1, 6, 9}) {
      if (!text.empty()) samples.push_back({"text-" + std::to_string(text.size() >> 10) + "KiB-l" + std::to_string(level), compress(text, level), text.size()});
      if (!bin.empty()) samples.push_back({"binary-" + std::to_string(bin.size() >> 10) + "KiB-l" + std::to_string(level), compress(bin, level), bin.size()});
    }
  }
#endif

  std::printf("%-34s %10s %10s %10s %10s %8s %8s\n", "stream", "out bytes", "bnimage", "zlib", "libdeflate",
              "/zlib", "/libdefl");
  double sum_z = 0, sum_d = 0;
  int n_z = 0, n_d = 0;
  double min_z = 1e9, min_d = 1e9;
  for (const Sample& s : samples) {
    if (!only.empty() && std::none_of(only.begin(), only.end(),
                                      [&](const std::string& o) { return s.name.find(o) != std::string::npos; }))
      continue;
    bn::vector<uint8_t> out;
    std::vector<uint8_t> buf(s.out_size + 1);
    std::vector<std::function<bool()>> runs;
    runs.push_back([&] { return bn::png::Inflater::inflate_bytes(s.z.data(), s.z.size(), out, s.out_size); });
#ifdef BN_HAVE_ZLIB
    runs.push_back([&] {
      uLongf n = buf.size();
      return uncompress(buf.data(), &n, s.z.data(), s.z.size()) == Z_OK && n == s.out_size;
    });
#else
    runs.push_back([] { return false; });
#endif
#ifdef BN_HAVE_LIBDEFLATE
    libdeflate_decompressor* dec = libdeflate_alloc_decompressor();
    runs.push_back([&] {
      size_t n = 0;
      return libdeflate_zlib_decompress(dec, s.z.data(), s.z.size(), buf.data(), buf.size(), &n) == LIBDEFLATE_SUCCESS;
    });
#else
    runs.push_back([] { return false; });
#endif
    std::vector<double> mbs = measure(s.out_size, runs);
#ifdef BN_HAVE_LIBDEFLATE
    libdeflate_free_decompressor(dec);
#endif
    double ours = mbs[0], zl = mbs[1], ld = mbs[2];
    std::printf("%-34s %10zu %10.1f %10.1f %10.1f %8.2f %8.2f\n", s.name.c_str(), s.out_size, ours, zl, ld,
                zl > 0 ? ours / zl : 0.0, ld > 0 ? ours / ld : 0.0);
    if (zl > 0) { sum_z += ours / zl; n_z++; if (ours / zl < min_z) min_z = ours / zl; }
    if (ld > 0) { sum_d += ours / ld; n_d++; if (ours / ld < min_d) min_d = ours / ld; }
  }
  if (n_z) std::printf("ratio to zlib: mean %.2f, lowest %.2f\n", sum_z / n_z, min_z);
  if (n_d) std::printf("ratio to libdeflate: mean %.2f, lowest %.2f\n", sum_d / n_d, min_d);
  return 0;
}
