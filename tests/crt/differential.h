// Helpers of the differential tests: one call of the library's function and of glibc's with
// the same arguments, and case counts that shrink under the sanitizers.
#pragma once
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "crt/format.h"

namespace bnformat {

#if defined(__SANITIZE_ADDRESS__)
constexpr int kScale = 20;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr int kScale = 20;
#else
constexpr int kScale = 1;
#endif
#else
constexpr int kScale = 1;
#endif

// Random cases: the count under a plain build, a twentieth of it under the sanitizers.
inline long cases(long n) { return n / kScale; }

struct Output {
  std::string text;
  int result;
  bool operator==(const Output& o) const { return text == o.text && result == o.result; }
};

inline std::ostream& operator<<(std::ostream& os, const Output& o) {
  return os << '"' << o.text << "\" (" << o.result << ')';
}

// Room for any of the tests' results (a long double's %f has up to 4933 integer digits).
constexpr size_t kRoom = 20000;

template <typename... Args>
Output ours(const char* format, Args... args) {
  static char buf[kRoom];
  int n = bn_snprintf(buf, sizeof buf, format, args...);
  return {buf, n};
}

template <typename... Args>
Output glibc(const char* format, Args... args) {
  static char buf[kRoom];
  int n = std::snprintf(buf, sizeof buf, format, args...);
  return {buf, n};
}

// A tally of compared cases, printed so the run shows how many were compared.
struct Tally {
  const char* what;
  long compared = 0;
  long differ = 0;
  ~Tally() { std::printf("[ %s: %ld cases compared with glibc, %ld differ ]\n", what, compared, differ); }
};

inline double from_bits(uint64_t b) {
  double d;
  std::memcpy(&d, &b, sizeof d);
  return d;
}

inline uint64_t to_bits(double d) {
  uint64_t b;
  std::memcpy(&b, &d, sizeof b);
  return b;
}

}  // namespace bnformat
