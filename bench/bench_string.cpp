// The library's memory and string functions against glibc's, side by side: for each function,
// size (16 B to 64 KiB) and alignment, rounds that time a batch of ours and a batch of glibc's
// back to back, and the median of the rounds' ratios (glibc's time over ours: above 1, ours is
// faster), so that the load of a shared machine touches both sides of every round alike.
// The byte sought (or the terminator, or the difference) is at the end. The library's own copy
// and fill are timed by their form names (bn_copy_forward, bn_move_bytes, bn_fill_bytes): the
// hosted bn_memcpy hands copies to glibc.
//
// Usage: bench_string [--rounds N] [--batch SECONDS] [--ns] [--cpu sse2|avx2] [--sizes N,N,...]
//                     [FUNCTION...]
//   --ns adds ours' and glibc's median ns per call under each ratio;
//   --cpu times our form for that instruction set (glibc keeps its own choice).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "bench/support/bench_timing.h"
#include "codec/cpu/cpu.h"
#include "crt/string.h"

namespace {

volatile size_t gSink;

// glibc's functions under names of their own with the library's types, so that both sides of
// a row are called by the same loop (below): C++'s overloads of strchr and the like would
// otherwise need loops of their own types.
extern "C" {
size_t glibc_strlen(const char* s) __asm__("strlen");
size_t glibc_strnlen(const char* s, size_t max) __asm__("strnlen");
char* glibc_strchr(const char* s, int c) __asm__("strchr");
char* glibc_strrchr(const char* s, int c) __asm__("strrchr");
void* glibc_memchr(const void* s, int c, size_t n) __asm__("memchr");
void* glibc_memrchr(const void* s, int c, size_t n) __asm__("memrchr");
int glibc_memcmp(const void* a, const void* b, size_t n) __asm__("memcmp");
int glibc_strcmp(const char* a, const char* b) __asm__("strcmp");
int glibc_strncmp(const char* a, const char* b, size_t n) __asm__("strncmp");
char* glibc_strcpy(char* dst, const char* src) __asm__("strcpy");
char* glibc_stpcpy(char* dst, const char* src) __asm__("stpcpy");
char* glibc_strncpy(char* dst, const char* src, size_t n) __asm__("strncpy");
char* glibc_strcat(char* dst, const char* src) __asm__("strcat");
void* glibc_memcpy(void* dst, const void* src, size_t n) __asm__("memcpy");
void* glibc_memmove(void* dst, const void* src, size_t n) __asm__("memmove");
void* glibc_memset(void* dst, int value, size_t n) __asm__("memset");
}

// The calls of one side of a row: one loop for both sides, out of line, so that the two run the
// same instructions and only the function called differs (two loops of their own, placed
// differently in the program, time apart by as much as a tenth at small sizes). The pointer
// comes in as an argument: the compiler cannot see through it to inline a call of glibc's.
constexpr int kCalls = 64;
template <typename R, typename... A>
__attribute__((noinline)) void calls(R (*fn)(A...), A... args) {
  for (int i = 0; i < kCalls; i++) gSink = (size_t)fn(args...);
}
// strcat's, each onto a string of `at` bytes, cut there again before each call (`at` 0: the
// buffer cleared, as strcat is often started).
__attribute__((noinline)) void calls_onto(char* (*fn)(char*, const char*), char* dst, const char* src, size_t at) {
  for (int i = 0; i < kCalls; i++) {
    dst[at] = 0;
    gSink = (size_t)fn(dst, src);
  }
}

const std::vector<size_t> kSizes = {16, 64, 256, 1024, 4096, 65536};

// Offsets from a 64-byte boundary of the first buffer (the string, or the source) and of the
// second (the other string, or the destination).
struct Alignment {
  size_t first, second;
};
constexpr Alignment kAlignments[] = {{0, 0}, {5, 13}, {33, 2}};

// A string s of n bytes before its terminator, 'Z' its last byte; t the same string; r the
// same with 'Z' first instead (for memrchr); d room for a copy of 2n bytes. Each buffer starts
// half a page after the one before (their strides a whole number of pages and a half): a load
// whose address matches an earlier store's in its last 12 bits waits for that store (the
// processor compares only those bits at first), so a copy whose source and destination lay a
// whole number of pages apart would be timed on that wait, for glibc's as for ours.
struct Fixture {
  static constexpr size_t kPage = 4096;
  std::vector<char> storage;
  char *s, *t, *r, *d;
  size_t n;
  static size_t stride(size_t size) { return (size + 2 * 64 + kPage - 1) / kPage * kPage + kPage / 2; }
  Fixture(size_t size, Alignment at) : storage(4 * stride(size) + kPage), n(size) {
    char* base = reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(storage.data()) + kPage - 1) & ~uintptr_t{kPage - 1});
    s = base + at.first;
    t = base + stride(size) + at.second;
    r = base + 2 * stride(size) + at.first;
    d = base + 3 * stride(size) + at.second;
    std::memset(s, 'q', n);
    s[n - 1] = 'Z';
    s[n] = 0;
    std::memcpy(t, s, n + 1);
    std::memset(r, 'q', n);
    r[0] = 'Z';
    std::memset(d, 'p', 16);
  }
};

typedef std::function<void(Fixture&)> Side;

struct Function {
  const char* name;
  Side ours, glibc;
};

// Ours and glibc's of one function, called alike with the fixture's arguments.
#define BN_ROW(name, ours, glibc, ...) \
  { name, [](Fixture& f) { calls(ours, __VA_ARGS__); }, [](Fixture& f) { calls(glibc, __VA_ARGS__); } }

std::vector<Function> functions() {
  return {
      BN_ROW("strlen", bn_strlen, glibc_strlen, static_cast<const char*>(f.s)),
      BN_ROW("strnlen", bn_strnlen, glibc_strnlen, static_cast<const char*>(f.s), f.n + 8),
      BN_ROW("strchr", bn_strchr, glibc_strchr, static_cast<const char*>(f.s), int{'Z'}),
      BN_ROW("strrchr", bn_strrchr, glibc_strrchr, static_cast<const char*>(f.s), int{'Z'}),
      BN_ROW("memchr", bn_memchr, glibc_memchr, static_cast<const void*>(f.s), int{'Z'}, f.n),
      BN_ROW("memrchr", bn_memrchr, glibc_memrchr, static_cast<const void*>(f.r), int{'Z'}, f.n),
      BN_ROW("memcmp", bn_memcmp, glibc_memcmp, static_cast<const void*>(f.s), static_cast<const void*>(f.t), f.n),
      BN_ROW("strcmp", bn_strcmp, glibc_strcmp, static_cast<const char*>(f.s), static_cast<const char*>(f.t)),
      BN_ROW("strncmp", bn_strncmp, glibc_strncmp, static_cast<const char*>(f.s), static_cast<const char*>(f.t), f.n + 8),
      BN_ROW("strcpy", bn_strcpy, glibc_strcpy, f.d, static_cast<const char*>(f.s)),
      BN_ROW("stpcpy", bn_stpcpy, glibc_stpcpy, f.d, static_cast<const char*>(f.s)),
      BN_ROW("strncpy", bn_strncpy, glibc_strncpy, f.d, static_cast<const char*>(f.s), f.n + 8),
      {"strcat", [](Fixture& f) { calls_onto(bn_strcat, f.d, f.s, 0); }, [](Fixture& f) { calls_onto(glibc_strcat, f.d, f.s, 0); }},
      // Onto a string of 16 bytes (strcat's rows share d: each leaves those 16 bytes non-zero).
      {"strcat16", [](Fixture& f) { calls_onto(bn_strcat, f.d, f.s, 16); }, [](Fixture& f) { calls_onto(glibc_strcat, f.d, f.s, 16); }},
      BN_ROW("memcpy", bn_copy_forward, glibc_memcpy, static_cast<void*>(f.d), static_cast<const void*>(f.s), f.n),
      // Overlapping by all but 8 bytes, the destination above: the backward direction.
      BN_ROW("memmove", bn_move_bytes, glibc_memmove, static_cast<void*>(f.d + 8), static_cast<const void*>(f.d), f.n),
      BN_ROW("memset", bn_fill_bytes, glibc_memset, static_cast<void*>(f.d), int{0x5a}, f.n),
  };
}
#undef BN_ROW

// "16,300,2048": sizes of 1 byte and up.
std::vector<size_t> parse_sizes(const char* list) {
  std::vector<size_t> sizes;
  for (const char* p = list; *p != 0;) {
    char* end;
    const unsigned long n = std::strtoul(p, &end, 10);
    if (end == p || n == 0) break;
    sizes.push_back(n);
    p = *end == ',' ? end + 1 : end;
  }
  return sizes.empty() ? kSizes : sizes;
}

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
  std::string cpu;
  std::vector<size_t> sizes = kSizes;
  std::vector<std::string> only;
  for (int i = 1; i < argc; i++) {
    std::string arg = argv[i];
    if (arg == "--rounds" && i + 1 < argc) rounds = std::atoi(argv[++i]);
    else if (arg == "--batch" && i + 1 < argc) batch = std::atof(argv[++i]);
    else if (arg == "--ns") ns = true;
    else if (arg == "--cpu" && i + 1 < argc) cpu = argv[++i];
    else if (arg == "--sizes" && i + 1 < argc) sizes = parse_sizes(argv[++i]);
    else only.push_back(arg);
  }
  if (cpu == "sse2") bn::png::cpu_restrict_features_for_tests(0);
  else if (cpu == "avx2") bn::png::cpu_restrict_features_for_tests(bn::png::kCpuAllFeatures & ~bn::png::kCpuAvx512);
  if (!cpu.empty()) std::printf("our forms for %s\n", cpu.c_str());
  std::printf("glibc/bn: median over %d interleaved rounds of glibc's time over ours (above 1: ours faster)\n", rounds);
  std::printf("load average at the start: %.2f\n", load_average());
  std::printf("%-9s %6s", "function", "align");
  for (size_t n : sizes) std::printf(n < 1024 || n % 1024 != 0 ? " %7zu" : " %6zuK", n < 1024 || n % 1024 != 0 ? n : n / 1024);
  std::printf("\n");
  // Every cell of the table one pair, all timed together (see bnbench::interleaved).
  std::vector<Fixture> fixtures;  // reserved: the pointers into each must stay put
  fixtures.reserve(sizeof kAlignments / sizeof kAlignments[0] * sizes.size());
  for (const Alignment& at : kAlignments) {
    for (size_t n : sizes) fixtures.emplace_back(n, at);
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
  const size_t columns = sizes.size();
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
