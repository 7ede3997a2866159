// ns per call of the library's memory and string functions against glibc's, side by side, at
// 16 B, 256 B, 4 KiB and 64 KiB: the byte sought (or the terminator, or the difference) at the
// end, buffers off their alignment by a few bytes. The library's own copy and fill are timed
// by their form names (bn_copy_forward, bn_move_bytes, bn_fill_bytes): the hosted bn_memcpy
// hands copies to glibc. The ratio is glibc's time over ours: above 1, ours is faster.
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "bench/support/bench_timing.h"
#include "crt/string.h"

namespace {

volatile size_t gSink;

// glibc's functions through volatile pointers, so the compiler cannot expand them inline.
template <typename F>
F opaque(F f) {
  F volatile v = f;
  return v;
}

struct Buffers {
  std::vector<char> a, b, c;
  char* x;  // 3 bytes past a 64-byte boundary
  char* y;  // 11 bytes past one
  char* z;
  explicit Buffers(size_t n) : a(n + 256), b(n + 256), c(2 * n + 256) {
    x = align(a.data()) + 3;
    y = align(b.data()) + 11;
    z = align(c.data()) + 7;
  }
  static char* align(char* p) { return reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(p) + 63) & ~uintptr_t{63}); }
};

constexpr size_t kSizes[] = {16, 256, 4096, 65536};

// Each run is a loop of calls through a function pointer (the library's bn_ entry point, or
// glibc's function, as a call through the PLT would be), so the loop costs both sides alike.
constexpr int kCalls = 256;

void row(const char* name, size_t n, const std::function<void()>& ours, const std::function<void()>& glibc) {
  const int repeat = 1;
  std::vector<double> rates = bnbench::best_rates({[&] {
                                                     for (int i = 0; i < repeat; i++) ours();
                                                     return true;
                                                   },
                                                   [&] {
                                                     for (int i = 0; i < repeat; i++) glibc();
                                                     return true;
                                                   }},
                                                  kCalls * repeat, 9);
  double ours_ns = 1e9 / rates[0], glibc_ns = 1e9 / rates[1];
  std::printf("%-10s %7zu %10.2f %10.2f %8.2f\n", name, n, ours_ns, glibc_ns, glibc_ns / ours_ns);
  std::fflush(stdout);
}

}  // namespace

int main() {
  std::printf("%-10s %7s %10s %10s %8s\n", "ns/call", "bytes", "bnimage", "glibc", "glibc/bn");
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
  for (size_t n : kSizes) {
    Buffers buf(n);
    char* s = buf.x;
    char* t = buf.y;
    // A string of n bytes before its terminator, 'Z' its last byte; t the same string.
    std::memset(s, 'q', n);
    s[n - 1] = 'Z';
    s[n] = 0;
    std::memcpy(t, s, n + 1);
    row("strlen", n, [&] { for (int i = 0; i < kCalls; i++) gSink = o_strlen(s); }, [&] { for (int i = 0; i < kCalls; i++) gSink = g_strlen(s); });
    row("strnlen", n, [&] { for (int i = 0; i < kCalls; i++) gSink = o_strnlen(s, n + 8); }, [&] { for (int i = 0; i < kCalls; i++) gSink = g_strnlen(s, n + 8); });
    row("strchr", n, [&] { for (int i = 0; i < kCalls; i++) gSink = reinterpret_cast<size_t>(o_strchr(s, 'Z')); },
        [&] { for (int i = 0; i < kCalls; i++) gSink = reinterpret_cast<size_t>(g_strchr(s, 'Z')); });
    row("strrchr", n, [&] { for (int i = 0; i < kCalls; i++) gSink = reinterpret_cast<size_t>(o_strrchr(s, 'Z')); },
        [&] { for (int i = 0; i < kCalls; i++) gSink = reinterpret_cast<size_t>(g_strrchr(s, 'Z')); });
    row("memchr", n, [&] { for (int i = 0; i < kCalls; i++) gSink = reinterpret_cast<size_t>(o_memchr(s, 'Z', n)); },
        [&] { for (int i = 0; i < kCalls; i++) gSink = reinterpret_cast<size_t>(g_memchr(s, 'Z', n)); });
    s[n - 1] = 'q';
    s[0] = 'Z';
    row("memrchr", n, [&] { for (int i = 0; i < kCalls; i++) gSink = reinterpret_cast<size_t>(o_memrchr(s, 'Z', n)); },
        [&] { for (int i = 0; i < kCalls; i++) gSink = reinterpret_cast<size_t>(g_memrchr(s, 'Z', n)); });
    s[0] = 'q';
    s[n - 1] = 'Z';
    row("memcmp", n, [&] { for (int i = 0; i < kCalls; i++) gSink = static_cast<size_t>(o_memcmp(s, t, n)); },
        [&] { for (int i = 0; i < kCalls; i++) gSink = static_cast<size_t>(g_memcmp(s, t, n)); });
    row("strcmp", n, [&] { for (int i = 0; i < kCalls; i++) gSink = static_cast<size_t>(o_strcmp(s, t)); }, [&] { for (int i = 0; i < kCalls; i++) gSink = static_cast<size_t>(g_strcmp(s, t)); });
    row("strncmp", n, [&] { for (int i = 0; i < kCalls; i++) gSink = static_cast<size_t>(o_strncmp(s, t, n + 8)); },
        [&] { for (int i = 0; i < kCalls; i++) gSink = static_cast<size_t>(g_strncmp(s, t, n + 8)); });
    char* d = buf.z;
    row("strcpy", n, [&] { for (int i = 0; i < kCalls; i++) gSink = reinterpret_cast<size_t>(o_strcpy(d, s)); },
        [&] { for (int i = 0; i < kCalls; i++) gSink = reinterpret_cast<size_t>(g_strcpy(d, s)); });
    row("stpcpy", n, [&] { for (int i = 0; i < kCalls; i++) gSink = reinterpret_cast<size_t>(o_stpcpy(d, s)); },
        [&] { for (int i = 0; i < kCalls; i++) gSink = reinterpret_cast<size_t>(g_stpcpy(d, s)); });
    row("strncpy", n, [&] { for (int i = 0; i < kCalls; i++) gSink = reinterpret_cast<size_t>(o_strncpy(d, s, n + 8)); },
        [&] { for (int i = 0; i < kCalls; i++) gSink = reinterpret_cast<size_t>(g_strncpy(d, s, n + 8)); });
    row("strcat", n, [&] { for (int i = 0; i < kCalls; i++) { d[0] = 0; gSink = reinterpret_cast<size_t>(o_strcat(d, s)); } },
        [&] { for (int i = 0; i < kCalls; i++) { d[0] = 0; gSink = reinterpret_cast<size_t>(g_strcat(d, s)); } });
    row("memcpy", n, [&] { for (int i = 0; i < kCalls; i++) gSink = reinterpret_cast<size_t>(o_copy_forward(d, s, n)); },
        [&] { for (int i = 0; i < kCalls; i++) gSink = reinterpret_cast<size_t>(g_memcpy(d, s, n)); });
    // Overlapping by all but 8 bytes, the destination above: the backward direction.
    row("memmove", n, [&] { for (int i = 0; i < kCalls; i++) gSink = reinterpret_cast<size_t>(o_move_bytes(d + 8, d, n)); },
        [&] { for (int i = 0; i < kCalls; i++) gSink = reinterpret_cast<size_t>(g_memmove(d + 8, d, n)); });
    row("memset", n, [&] { for (int i = 0; i < kCalls; i++) gSink = reinterpret_cast<size_t>(o_fill_bytes(d, 0x5a, n)); },
        [&] { for (int i = 0; i < kCalls; i++) gSink = reinterpret_cast<size_t>(g_memset(d, 0x5a, n)); });
  }
  return 0;
}
