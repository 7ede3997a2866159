// Inflate throughput (MB/s of output) of the Inflater (and, when bench/run built one, of another
// revision's), zlib and libdeflate, side by side in one process: the IDAT streams of PngSuite
// (small streams made by many tools: group "corpus"), of the photos ("photos") and of the large
// and flat pictures ("large"), and a few MiB of text and binary data at zlib levels 1, 6 and 9
// and in stored blocks (level 0; group "raw"). Best of interleaved rounds, thread CPU time; the
// ratios are this library's speed over the peer's, with the geometric mean and the lowest of
// each group at the end.
// The last column takes each side's Adler-32 of the stream's output (timed on its own) out of
// this library's and libdeflate's times: the decoders without their checksums.
//
// Arguments: only the streams whose names contain one of them.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "bench/support/baseline.h"
#include "bench/support/bench_pictures.h"
#include "bench/support/bench_timing.h"
#include "codec/deflate/checksum.h"
#include "codec/deflate/inflater.h"
#include "host/sim_host.h"
#include "tests/support/test_support.h"

#ifdef BN_HAVE_ZLIB
#include <zlib.h>
#endif
#ifdef BN_HAVE_LIBDEFLATE
#include <libdeflate.h>
#endif

namespace {

using bnbench::Bytes;

struct Sample {
  std::string name;
  std::string kind;  // corpus, photos, large, raw
  Bytes z;
  size_t out_size;
};

Bytes read_prefix(const std::string& path, size_t max) {
  auto bytes = bntest::read_file(path);
  if (!bytes) return {};
  if (bytes->size() > max) bytes->resize(max);
  return *bytes;
}

#ifdef BN_HAVE_ZLIB
Bytes compress(const Bytes& d, int level) {
  uLongf n = compressBound(d.size());
  Bytes z(n);
  compress2(z.data(), &n, d.data(), d.size(), level);
  z.resize(n);
  return z;
}
#endif

void add_png(std::vector<Sample>& samples, const std::string& kind, const std::string& name, const Bytes& file) {
  Bytes z = bnbench::idat_stream(file);
  bn::vector<uint8_t> out;
  if (bn::png::Inflater::inflate_bytes(z.data(), z.size(), out)) samples.push_back({name, kind, z, out.size()});
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> only(argv + 1, argv + argc);
  bnhost::SimHost::instance().install();
  std::vector<Sample> samples;
  if (const auto corpora = bntest::corpora_dir()) {
    // The valid files (x*: corrupt on purpose).
    for (const std::string& path : bntest::list_files(*corpora + "/pngsuite", ".png")) {
      const std::string name = path.substr(path.find_last_of('/') + 1);
      if (name[0] == 'x') continue;
      if (auto bytes = bntest::read_file(path)) add_png(samples, "corpus", name, *bytes);
    }
  }
  for (const bnbench::Picture& p : bnbench::photo_pictures()) add_png(samples, "photos", p.name, p.file);
  for (const bnbench::Picture& p : bnbench::made_pictures()) add_png(samples, "large", p.name, p.file);
#ifdef BN_HAVE_ZLIB
  {
    // Text: the C headers; binary: a shared library.
    Bytes text;
    if (DIR* d = opendir("/usr/include")) {
      std::vector<std::string> names;
      while (dirent* e = readdir(d)) {
        std::string n = e->d_name;
        if (n.size() > 2 && n.compare(n.size() - 2, 2, ".h") == 0) names.push_back(n);
      }
      closedir(d);
      std::sort(names.begin(), names.end());
      for (const std::string& n : names) {
        Bytes f = read_prefix("/usr/include/" + n, size_t(1) << 30);
        text.insert(text.end(), f.begin(), f.end());
        if (text.size() >= (4u << 20)) break;
      }
    }
    Bytes bin = read_prefix("/usr/lib/x86_64-linux-gnu/libstdc++.so.6", 4u << 20);
    for (int level : {0, 1, 6, 9}) {
      const std::string l = level == 0 ? "stored" : "l" + std::to_string(level);
      if (!text.empty()) samples.push_back({"text-" + l, "raw", compress(text, level), text.size()});
      if (!bin.empty()) samples.push_back({"binary-" + l, "raw", compress(bin, level), bin.size()});
    }
  }
#else
  std::printf("(zlib not found: no text and binary streams)\n");
#endif

  std::vector<std::string> names = {"bnimage"};
#ifdef BN_HAVE_BASELINE
  names.push_back(BN_BASELINE_NAME);
#endif
  names.push_back("zlib");
  names.push_back("libdeflate");
  std::printf("%-28s %10s", "stream (MB/s of output)", "out bytes");
  for (const std::string& n : names) std::printf(" %10s", n.c_str());
  for (size_t k = 1; k < names.size(); k++) std::printf(" %8s", ("/" + names[k]).substr(0, 8).c_str());
#ifdef BN_HAVE_LIBDEFLATE
  std::printf(" %8s", "-Adler32");
#endif
  std::printf("\n");
  // Lowest ratio to each peer by group, and the sum of the logarithms for the geometric mean.
  std::map<std::string, std::vector<double>> lowest, log_sum;
  std::map<std::string, int> streams;
#ifdef BN_HAVE_LIBDEFLATE
  libdeflate_decompressor* dec = libdeflate_alloc_decompressor();
#endif
  for (const Sample& s : samples) {
    if (!only.empty() && std::none_of(only.begin(), only.end(),
                                      [&](const std::string& o) { return s.name.find(o) != std::string::npos; }))
      continue;
    bn::vector<uint8_t> out;
    Bytes buf(s.out_size + 1);
    std::vector<std::function<bool()>> runs;
    runs.push_back([&] { return bn::png::Inflater::inflate_bytes(s.z.data(), s.z.size(), out, s.out_size); });
#ifdef BN_HAVE_BASELINE
    runs.push_back([&] { return baseline_inflate_bytes(s.z.data(), s.z.size(), s.out_size); });
#endif
#ifdef BN_HAVE_ZLIB
    runs.push_back([&] {
      uLongf n = buf.size();
      return uncompress(buf.data(), &n, s.z.data(), s.z.size()) == Z_OK && n == s.out_size;
    });
#else
    runs.push_back([] { return false; });
#endif
#ifdef BN_HAVE_LIBDEFLATE
    runs.push_back([&] {
      size_t n = 0;
      return libdeflate_zlib_decompress(dec, s.z.data(), s.z.size(), buf.data(), buf.size(), &n) ==
             LIBDEFLATE_SUCCESS;
    });
#else
    runs.push_back([] { return false; });
#endif
    const std::vector<double> mbs = bnbench::best_rates(runs, s.out_size / 1e6, 15);
    std::printf("%-28s %10zu", s.name.c_str(), s.out_size);
    for (double r : mbs) std::printf(" %10.1f", r);
    std::vector<double>& low = lowest[s.kind];
    std::vector<double>& logs = log_sum[s.kind];
    low.resize(names.size() + 1, 1e9);  // the last: to libdeflate without the checksums
    logs.resize(names.size(), 0);
    streams[s.kind]++;
    for (size_t k = 1; k < mbs.size(); k++) {
      const double ratio = mbs[k] > 0 ? mbs[0] / mbs[k] : 0;
      std::printf(" %8.2f", ratio);
      if (ratio > 0) low[k] = std::min(low[k], ratio);
      if (ratio > 0) logs[k] += std::log(ratio);
    }
#ifdef BN_HAVE_LIBDEFLATE
    // Both checksums over the output, then each decoder's time without its own.
    if (mbs[0] > 0 && mbs.back() > 0 && s.out_size > 0) {
      const std::vector<double> adler = bnbench::best_rates(
          {[&] { return bn::png::adler32(out.data(), out.size()) != 0; },
           [&] { return libdeflate_adler32(1, buf.data(), s.out_size) != 0; }},
          s.out_size / 1e6, 5);
      const double ours = 1 / mbs[0] - 1 / adler[0], theirs = 1 / mbs.back() - 1 / adler[1];
      const double ratio = ours > 0 && theirs > 0 ? theirs / ours : 0;
      std::printf(" %8.2f", ratio);
      if (ratio > 0) low.back() = std::min(low.back(), ratio);
    }
#endif
    std::printf("\n");
    std::fflush(stdout);
  }
#ifdef BN_HAVE_LIBDEFLATE
  libdeflate_free_decompressor(dec);
#endif
  for (const auto& [kind, logs] : log_sum) {
    std::printf("geometric mean, %-6s (%3d streams)", kind.c_str(), streams[kind]);
    for (size_t k = 1; k < names.size(); k++) std::printf("  to %s %.2f", names[k].c_str(), std::exp(logs[k] / streams[kind]));
    std::printf("\n");
  }
  for (const auto& [kind, low] : lowest) {
    std::printf("lowest ratio, %-8s", kind.c_str());
    for (size_t k = 1; k < names.size(); k++) std::printf("  to %s %.2f", names[k].c_str(), low[k] < 1e9 ? low[k] : 0.0);
#ifdef BN_HAVE_LIBDEFLATE
    std::printf("  to libdeflate without Adler-32 %.2f", low.back() < 1e9 ? low.back() : 0.0);
#endif
    std::printf("\n");
  }
  return 0;
}
