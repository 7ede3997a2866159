// libFuzzer target: the formatter and the number parsers against glibc. The first byte chooses
// the part:
//   - snprintf: the rest builds directives (flags, width and precision as digits or '*', a
//     length modifier that fits the conversion, the conversion) with arguments of the right
//     types, and a buffer size; each directive, between bits of plain text, is formatted by
//     both, whose text, result and %n counts must agree.
//   - strtod, strtof, strtol, strtoull: the rest is the text (and, for the integers, the base);
//     value bits, end pointer and errno must agree. glibc's strtod and strtof lose bits of hex
//     input below the smallest normal (tests/crt/stdlib/strtod_test.cpp shows where): those results
//     are not compared.
#include <fuzzer/FuzzedDataProvider.h>
#include <stddef.h>
#include <stdint.h>

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "crt/errno.h"
#include "crt/format.h"
#include "crt/number.h"

namespace {

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "crt_format_fuzz: %s\n", what.c_str());
  std::abort();
}

// Room for the longest result allowed below: a long double's %f has up to 4933 integer digits.
constexpr size_t kRoom = 8192;
constexpr int kMaxField = 600;  // widths and precisions, so each case stays quick

char gOurs[kRoom];
char gTheirs[kRoom];

template <typename... Args>
void compare_format(const std::string& format, size_t size, Args... args) {
  std::memset(gOurs, 0x55, sizeof gOurs);
  std::memset(gTheirs, 0x55, sizeof gTheirs);
  int a = bn_snprintf(gOurs, size, format.c_str(), args...);
  int b = std::snprintf(gTheirs, size, format.c_str(), args...);
  if (a != b || std::memcmp(gOurs, gTheirs, sizeof gOurs) != 0) {
    fail("snprintf(\"" + format + "\", size " + std::to_string(size) + "): \"" +
         std::string(gOurs, std::min<size_t>(size, 200)) + "\" (" + std::to_string(a) + ") != \"" +
         std::string(gTheirs, std::min<size_t>(size, 200)) + "\" (" + std::to_string(b) + ")");
  }
}

// One directive's argument after its '*' fields (0, 1 or 2 of them).
template <typename T>
void with_stars(const std::string& format, size_t size, int stars, int width, int precision, T value) {
  if (stars == 0) compare_format(format, size, value);
  else if (stars == 1) compare_format(format, size, width, value);
  else compare_format(format, size, width, precision, value);
}

// A long double whose bits the x87 format gives a meaning: the integer bit set exactly when
// the exponent is not zero.
long double valid_long_double(FuzzedDataProvider& in) {
  uint64_t mantissa = in.ConsumeIntegral<uint64_t>();
  uint16_t top = in.ConsumeIntegral<uint16_t>();
  if ((top & 0x7fff) != 0) mantissa |= 1ull << 63;
  else mantissa &= ~(1ull << 63);
  unsigned char bytes[sizeof(long double)] = {};
  std::memcpy(bytes, &mantissa, 8);
  std::memcpy(bytes + 8, &top, 2);
  long double v;
  std::memcpy(&v, bytes, sizeof v);
  return v;
}

// %n: the count stored through each length modifier's type must agree too.
template <typename T>
void compare_count(const std::string& format, size_t size) {
  T mine = 0, theirs = 0;
  int a = bn_snprintf(gOurs, size, format.c_str(), &mine);
  int b = std::snprintf(gTheirs, size, format.c_str(), &theirs);
  if (a != b || mine != theirs) fail("snprintf(\"" + format + "\") count " + std::to_string(mine) + " != " + std::to_string(theirs));
}

void one_directive(FuzzedDataProvider& in, size_t size, const std::string& text) {
  static const char kConversions[] = "diouxXcspeEfFgGaA%n";
  const char conv = kConversions[in.ConsumeIntegralInRange<size_t>(0, sizeof kConversions - 2)];
  std::string f = text + "%";
  static const char kFlags[] = "-+ #0";
  for (int bits = in.ConsumeIntegral<uint8_t>(), i = 0; i < 5; i++) {
    if (bits & (1 << i)) f += kFlags[i];
  }
  int stars = 0;
  int width = in.ConsumeIntegralInRange<int>(-kMaxField, kMaxField);
  int precision = in.ConsumeIntegralInRange<int>(-8, kMaxField);
  switch (in.ConsumeIntegralInRange<int>(0, 2)) {
    case 1: f += std::to_string(width < 0 ? -width : width); break;
    case 2: f += "*"; stars++; break;
    default: break;
  }
  switch (in.ConsumeIntegralInRange<int>(0, 2)) {
    case 1: f += "." + std::to_string(precision < 0 ? 0 : precision); break;
    case 2:
      f += ".*";
      if (stars == 0) stars = -1;  // only a precision argument
      else stars = 2;
      break;
    default: break;
  }
  // A precision '*' alone is passed as the one star argument.
  if (stars == -1) {
    stars = 1;
    width = precision;
  }
  const bool integer = std::strchr("diouxX", conv) != nullptr;
  const bool floating = std::strchr("eEfFgGaA", conv) != nullptr;
  static const char* const kIntegerLengths[] = {"", "hh", "h", "l", "ll", "j", "z", "t"};
  int length = 0;
  if (integer || conv == 'n') {
    length = in.ConsumeIntegralInRange<int>(0, 7);
    f += kIntegerLengths[length];
  } else if (floating && in.ConsumeBool()) {
    f += "L";
    length = -1;
  }
  f += conv;
  f += in.ConsumeBool() ? "|" : "";
  if (conv == 'n') {
    // The count alone: flags and widths on %n are left to the directive's own parse.
    switch (length) {
      case 1: return compare_count<signed char>(text + "%hhn", size);
      case 2: return compare_count<short>(text + "%hn", size);
      case 3: return compare_count<long>(text + "%ln", size);
      case 4: return compare_count<long long>(text + "%lln", size);
      case 5: return compare_count<intmax_t>(text + "%jn", size);
      case 6: return compare_count<size_t>(text + "%zn", size);
      case 7: return compare_count<ptrdiff_t>(text + "%tn", size);
      default: return compare_count<int>(text + "%n", size);
    }
  }
  if (integer) {
    const uint64_t v = in.ConsumeIntegral<uint64_t>() >> in.ConsumeIntegralInRange<int>(0, 63);
    switch (length) {
      case 3: return with_stars(f, size, stars, width, precision, static_cast<long>(v));
      case 4: return with_stars(f, size, stars, width, precision, static_cast<long long>(v));
      case 5: return with_stars(f, size, stars, width, precision, static_cast<intmax_t>(v));
      case 6: return with_stars(f, size, stars, width, precision, static_cast<size_t>(v));
      case 7: return with_stars(f, size, stars, width, precision, static_cast<ptrdiff_t>(v));
      default: return with_stars(f, size, stars, width, precision, static_cast<int>(v));
    }
  }
  if (floating) {
    if (length == -1) return with_stars(f, size, stars, width, precision, valid_long_double(in));
    return with_stars(f, size, stars, width, precision, in.ConsumeFloatingPoint<double>());
  }
  switch (conv) {
    case 'c': return with_stars(f, size, stars, width, precision, static_cast<int>(in.ConsumeIntegral<uint8_t>()));
    case 'p': {
      void* p = reinterpret_cast<void*>(in.ConsumeIntegral<uintptr_t>() >> in.ConsumeIntegralInRange<int>(0, 63));
      return with_stars(f, size, stars, width, precision, p);
    }
    case 's': {
      static std::string s;
      s = in.ConsumeRandomLengthString(64);
      const char* arg = in.ConsumeIntegralInRange<int>(0, 15) == 0 ? nullptr : s.c_str();
      return with_stars(f, size, stars, width, precision, arg);
    }
    default: return with_stars(f, size, stars, width, precision, 0);  // %%: the argument is never read
  }
}

void fuzz_format(FuzzedDataProvider& in) {
  while (in.remaining_bytes() > 0) {
    std::string text = in.ConsumeRandomLengthString(8);
    for (char& c : text) {
      if (c == '%' || c == 0) c = '.';
    }
    size_t size = in.ConsumeBool() ? kRoom : in.ConsumeIntegralInRange<size_t>(0, 40);
    one_directive(in, size, text);
  }
}

// Hex input whose result lies below twice the smallest normal, where glibc is not the oracle.
bool hex_near_underflow(const std::string& s, double magnitude, double smallest_normal) {
  size_t i = s.find_first_not_of(" \t\n\v\f\r+-");
  bool hex = i != std::string::npos && i + 1 < s.size() && s[i] == '0' && (s[i + 1] | 0x20) == 'x';
  return hex && magnitude < 2 * smallest_normal;
}

void fuzz_strtod(const std::string& s) {
  char *e1, *e2;
  bn_errno = 0;
  errno = 0;
  double a = bn_strtod(s.c_str(), &e1);
  int error_a = bn_errno;
  double b = std::strtod(s.c_str(), &e2);
  int error_b = errno;
  if (hex_near_underflow(s, std::fabs(b), DBL_MIN) || hex_near_underflow(s, std::fabs(a), DBL_MIN)) return;
  uint64_t x, y;
  std::memcpy(&x, &a, 8);
  std::memcpy(&y, &b, 8);
  if (x != y || e1 != e2 || error_a != error_b) fail("strtod(\"" + s + "\")");
}

void fuzz_strtof(const std::string& s) {
  char *e1, *e2;
  bn_errno = 0;
  errno = 0;
  float a = bn_strtof(s.c_str(), &e1);
  int error_a = bn_errno;
  float b = std::strtof(s.c_str(), &e2);
  int error_b = errno;
  if (hex_near_underflow(s, std::fabs(b), FLT_MIN) || hex_near_underflow(s, std::fabs(a), FLT_MIN)) return;
  uint32_t x, y;
  std::memcpy(&x, &a, 4);
  std::memcpy(&y, &b, 4);
  if (x != y || e1 != e2 || error_a != error_b) fail("strtof(\"" + s + "\")");
}

void fuzz_integers(const std::string& s, int base) {
  char *e1 = nullptr, *e2 = nullptr;
  bn_errno = 0;
  errno = 0;
  long a = bn_strtol(s.c_str(), &e1, base);
  int error_a = bn_errno;
  long b = std::strtol(s.c_str(), &e2, base);
  int error_b = errno;
  // glibc leaves the end pointer alone for a base it refuses.
  bool valid_base = base == 0 || (base >= 2 && base <= 36);
  if (a != b || error_a != error_b || (valid_base && e1 != e2)) fail("strtol(\"" + s + "\", " + std::to_string(base) + ")");
  bn_errno = 0;
  errno = 0;
  unsigned long long c = bn_strtoull(s.c_str(), &e1, base);
  error_a = bn_errno;
  unsigned long long d = std::strtoull(s.c_str(), &e2, base);
  error_b = errno;
  if (c != d || error_a != error_b || (valid_base && e1 != e2)) fail("strtoull(\"" + s + "\", " + std::to_string(base) + ")");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  FuzzedDataProvider in(data + 1, size - 1);
  switch (data[0] % 5) {
    case 0: fuzz_format(in); break;
    case 1: fuzz_strtod(in.ConsumeRemainingBytesAsString().c_str()); break;
    case 2: fuzz_strtof(in.ConsumeRemainingBytesAsString().c_str()); break;
    default: {
      int base = in.ConsumeIntegralInRange<int>(-1, 37);
      fuzz_integers(in.ConsumeRemainingBytesAsString().c_str(), base);
      break;
    }
  }
  return 0;
}
