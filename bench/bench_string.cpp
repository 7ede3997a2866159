// The library's memory and string functions against glibc's, side by side: for each function,
// size (16 B to 64 KiB) and alignment, rounds that time a batch of ours and a batch of glibc's
// back to back, and the median of the rounds' ratios (glibc's time over ours: above 1, ours is
// faster), so that the load of a shared machine touches both sides of every round alike.
// The byte sought (or the terminator, or the difference) is at the end. The library's own copy
// and fill are timed by their form names (bn_copy_forward, bn_move_bytes, bn_fill_bytes): the
// hosted bn_memcpy hands copies to glibc.
//
// Usage: bench_string [--rounds N] [--batch SECONDS] [--ns] [FUNCTION...]
//   --ns adds ours' and glibc's median ns per call under each ratio.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "bench/support/bench_timing.h"
#include "crt/string.h"

namespace {

volatile size_t gSink;

// Both sides through volatile pointers, so the compiler cannot expand glibc's inline, and the
// calls cost alike (a call through the PLT, which glibc's are, is one indirect jump too).
template <typename F>
F opaque(F f) {
  F volatile v = f;
  return v;
}

constexpr size_t kSizes[] = {16, 64, 256, 1024, 4096, 65536};

// Offsets from a 64-byte boundary of the first buffer (the string, or the source) and of the
// second (the other string, or the destination).
struct Alignment {
  size_t first, second;
};
constexpr Alignment kAlignments[] = {{0, 0}, {5, 13}, {33, 2}};

// A string s of n bytes before its terminator, 'Z' its last byte; t the same string; r the
// same with 'Z' first instead (for memrchr); d room for a copy of 2n bytes.
struct Fixture {
  std::vector<char> storage;
  char *s, *t, *r, *d;
  size_t n;
  Fixture(size_t size, Alignment at) : storage(5 * size + 1024), n(size) {
    char* base = reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(storage.data()) + 63) & ~uintptr_t{63});
    const size_t stride = (size + 64 + 63) & ~size_t{63};
    s = base + at.first;
    t = base + stride + at.second;
    r = base + 2 * stride + at.first;
    d = base + 3 * stride + at.second;
    std::memset(s, 'q', n);
    s[n - 1] = 'Z';
    s[n] = 0;
    std::memcpy(t, s, n + 1);
    std::memset(r, 'q', n);
    r[0] = 'Z';
  }
};

// Each side is a loop of calls, so the loop costs both alike.
constexpr int kCalls = 64;
typedef std::function<void(Fixture&)> Side;
#define BN_CALLS(expr) [=](Fixture& f) { for (int i = 0; i < kCalls; i++) gSink = (size_t)(expr); }

struct Function {
  const char* name;
  Side ours, glibc;
};

std::vector<Function> functions() {
  auto o_strlen = opaque(&bn_strlen);
  auto o_strnlen = opaque(&bn_strnlen);
  auto o_strchr = opaque(&bn_strchr);
  auto o_strrchr = opaque(&bn_strrchr);
  auto o_memchr = opaque(&bn_memchr);
  auto o_memrchr = opaque(&bn_memrchr);
  auto o_memcmp = opaque(&bn_memcmp);
  auto o_strcmp = opaque(&bn_strcmp);
  auto o_strncmp = opaque(&bn_strncmp);
  auto o_strcpy = opaque(&bn_strcpy);
  auto o_stpcpy = opaque(&bn_stpcpy);
  auto o_strncpy = opaque(&bn_strncpy);
  auto o_strcat = opaque(&bn_strcat);
  auto o_copy_forward = opaque(&bn_copy_forward);
  auto o_move_bytes = opaque(&bn_move_bytes);
  auto o_fill_bytes = opaque(&bn_fill_bytes);
  auto g_strlen = opaque(&strlen);
  auto g_strnlen = opaque(&strnlen);
  auto g_strchr = opaque(static_cast<char* (*)(char*, int)>(&strchr));
  auto g_strrchr = opaque(static_cast<char* (*)(char*, int)>(&strrchr));
  auto g_memchr = opaque(static_cast<void* (*)(void*, int, size_t)>(&memchr));
  auto g_memrchr = opaque(static_cast<void* (*)(void*, int, size_t)>(&memrchr));
  auto g_memcmp = opaque(&memcmp);
  auto g_strcmp = opaque(&strcmp);
  auto g_strncmp = opaque(&strncmp);
  auto g_strcpy = opaque(&strcpy);
  auto g_stpcpy = opaque(&stpcpy);
  auto g_strncpy = opaque(&strncpy);
  auto g_strcat = opaque(&strcat);
  auto g_memcpy = opaque(&memcpy);
  auto g_memmove = opaque(&memmove);
  auto g_memset = opaque(&memset);
  return {
      {"strlen", BN_CALLS(o_strlen(f.s)), BN_CALLS(g_strlen(f.s))},
      {"strnlen", BN_CALLS(o_strnlen(f.s, f.n + 8)), BN_CALLS(g_strnlen(f.s, f.n + 8))},
      {"strchr", BN_CALLS(o_strchr(f.s, 'Z')), BN_CALLS(g_strchr(f.s, 'Z'))},
      {"strrchr", BN_CALLS(o_strrchr(f.s, 'Z')), BN_CALLS(g_strrchr(f.s, 'Z'))},
      {"memchr", BN_CALLS(o_memchr(f.s, 'Z', f.n)), BN_CALLS(g_memchr(f.s, 'Z', f.n))},
      {"memrchr", BN_CALLS(o_memrchr(f.r, 'Z', f.n)), BN_CALLS(g_memrchr(f.r, 'Z', f.n))},
      {"memcmp", BN_CALLS(o_memcmp(f.s, f.t, f.n)), BN_CALLS(g_memcmp(f.s, f.t, f.n))},
      {"strcmp", BN_CALLS(o_strcmp(f.s, f.t)), BN_CALLS(g_strcmp(f.s, f.t))},
      {"strncmp", BN_CALLS(o_strncmp(f.s, f.t, f.n + 8)), BN_CALLS(g_strncmp(f.s, f.t, f.n + 8))},
      {"strcpy", BN_CALLS(o_strcpy(f.d, f.s)), BN_CALLS(g_strcpy(f.d, f.s))},
      {"stpcpy", BN_CALLS(o_stpcpy(f.d, f.s)), BN_CALLS(g_stpcpy(f.d, f.s))},
      {"strncpy", BN_CALLS(o_strncpy(f.d, f.s, f.n + 8)), BN_CALLS(g_strncpy(f.d, f.s, f.n + 8))},
      {"strcat", BN_CALLS((f.d[0] = 0, o_strcat(f.d, f.s))), BN_CALLS((f.d[0] = 0, g_strcat(f.d, f.s)))},
      {"memcpy", BN_CALLS(o_copy_forward(f.d, f.s, f.n)), BN_CALLS(g_memcpy(f.d, f.s, f.n))},
      // Overlapping by all but 8 bytes, the destination above: the backward direction.
      {"memmove", BN_CALLS(o_move_bytes(f.d + 8, f.d, f.n)), BN_CALLS(g_memmove(f.d + 8, f.d, f.n))},
      {"memset", BN_CALLS(o_fill_bytes(f.d, 0x5a, f.n)), BN_CALLS(g_memset(f.d, 0x5a, f.n))},
  };
}
#undef BN_CALLS

double load_average() {
  double load = -1;
  if (FILE* f = std::fopen("/proc/loadavg", "r")) {
    if (std::fscanf(f, "%lf", &load) != 1) load = -1;
    std::fclose(f);
  }
  return load;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 21;
  double batch = 0.001;
  bool ns = false;
  std::vector<std::string> only;
  for (int i = 1; i < argc; i++) {
    std::string arg = argv[i];
    if (arg == "--rounds" && i + 1 < argc) rounds = std::atoi(argv[++i]);
    else if (arg == "--batch" && i + 1 < argc) batch = std::atof(argv[++i]);
    else if (arg == "--ns") ns = true;
    else only.push_back(arg);
  }
  std::printf("glibc/bn: median over %d interleaved rounds of glibc's time over ours (above 1: ours faster)\n", rounds);
  std::printf("load average at the start: %.2f\n", load_average());
  std::printf("%-9s %6s", "function", "align");
  for (size_t n : kSizes) std::printf(n < 1024 ? " %7zu" : " %6zuK", n < 1024 ? n : n / 1024);
  std::printf("\n");
  // Every cell of the table one pair, all timed together (see bnbench::interleaved).
  std::vector<Fixture> fixtures;  // reserved: the pointers into each must stay put
  fixtures.reserve(sizeof kAlignments / sizeof kAlignments[0] * (sizeof kSizes / sizeof kSizes[0]));
  for (const Alignment& at : kAlignments) {
    for (size_t n : kSizes) fixtures.emplace_back(n, at);
  }
  std::vector<Function> chosen;
  for (const Function& fn : functions()) {
    if (only.empty() || std::find(only.begin(), only.end(), fn.name) != only.end()) chosen.push_back(fn);
  }
  std::vector<bnbench::Pair> pairs;
  for (const Function& fn : chosen) {
    for (Fixture& f : fixtures) pairs.push_back({[&fn, &f] { fn.ours(f); }, [&fn, &f] { fn.glibc(f); }});
  }
  const std::vector<bnbench::Interleaved> results = bnbench::interleaved(pairs, rounds, batch);
  const size_t columns = sizeof kSizes / sizeof kSizes[0];
  for (size_t row = 0; row * columns < results.size(); row++) {
    const Function& fn = chosen[row / (sizeof kAlignments / sizeof kAlignments[0])];
    const Alignment& at = kAlignments[row % (sizeof kAlignments / sizeof kAlignments[0])];
    const bnbench::Interleaved* r = &results[row * columns];
    std::printf("%-9s %3zu/%-2zu", fn.name, at.first, at.second);
    for (size_t c = 0; c < columns; c++) std::printf(" %7.2f", r[c].ratio);
    std::printf("\n");
    if (ns) {
      std::printf("%-9s %6s", "  ns bn", "");
      for (size_t c = 0; c < columns; c++) std::printf(" %7.1f", r[c].a_seconds * 1e9 / kCalls);
      std::printf("\n%-9s %6s", "  ns glibc", "");
      for (size_t c = 0; c < columns; c++) std::printf(" %7.1f", r[c].b_seconds * 1e9 / kCalls);
      std::printf("\n");
    }
  }
  std::printf("load average at the end: %.2f\n", load_average());
  return 0;
}
