// The strto* integer conversions: one reader of the magnitude, clamped per result type.
#include <limits.h>
#include <stdint.h>

#include "crt/errno.h"
#include "crt/number.h"

namespace {

bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

int digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  char l = static_cast<char>(c | 0x20);
  return l >= 'a' && l <= 'z' ? l - 'a' + 10 : 99;
}

struct Magnitude {
  uint64_t value;
  bool negative;
  bool overflow;  // beyond 64 bits
};

// [space] [sign] [0x | 0] digits in base; *end just past the digits, or s when there are none.
Magnitude read_magnitude(const char* s, char** end, int base) {
  Magnitude m{0, false, false};
  const char* p = s;
  const char* stop = s;
  if (base == 1 || base < 0 || base > 36) {
    bn_errno = BN_EINVAL;
  } else {
    while (is_space(*p)) p++;
    m.negative = *p == '-';
    if (*p == '-' || *p == '+') p++;
    // "0x" is a prefix only when a hex digit follows; otherwise the 0 is the number.
    if ((base == 0 || base == 16) && p[0] == '0' && (p[1] | 0x20) == 'x' && digit_value(p[2]) < 16) {
      p += 2;
      base = 16;
    } else if (base == 0) {
      base = *p == '0' ? 8 : 10;
    }
    for (; digit_value(*p) < base; p++) {
      uint64_t d = static_cast<uint64_t>(digit_value(*p));
      if (m.value > (UINT64_MAX - d) / static_cast<uint64_t>(base)) m.overflow = true;
      else m.value = m.value * static_cast<uint64_t>(base) + d;
      stop = p + 1;
    }
  }
  if (end != nullptr) *end = const_cast<char*>(stop);
  return m;
}

// Results clamp to [min, max]; an unsigned result is the negation of the magnitude, as C says.
int64_t to_signed(const Magnitude& m, int64_t min, int64_t max) {
  uint64_t limit = m.negative ? 0 - static_cast<uint64_t>(min) : static_cast<uint64_t>(max);
  if (m.overflow || m.value > limit) {
    bn_errno = BN_ERANGE;
    return m.negative ? min : max;
  }
  return m.negative ? static_cast<int64_t>(0 - m.value) : static_cast<int64_t>(m.value);
}

uint64_t to_unsigned(const Magnitude& m) {
  if (m.overflow) {
    bn_errno = BN_ERANGE;
    return UINT64_MAX;
  }
  return m.negative ? 0 - m.value : m.value;
}

}  // namespace

extern "C" long bn_strtol(const char* s, char** end, int base) {
  return to_signed(read_magnitude(s, end, base), LONG_MIN, LONG_MAX);
}

extern "C" long long bn_strtoll(const char* s, char** end, int base) {
  return to_signed(read_magnitude(s, end, base), LLONG_MIN, LLONG_MAX);
}

extern "C" unsigned long bn_strtoul(const char* s, char** end, int base) {
  return to_unsigned(read_magnitude(s, end, base));
}

extern "C" unsigned long long bn_strtoull(const char* s, char** end, int base) {
  return to_unsigned(read_magnitude(s, end, base));
}

// As C defines them: the strtol conversion of base 10, cast to the result type.
extern "C" int bn_atoi(const char* s) { return static_cast<int>(bn_strtol(s, nullptr, 10)); }
extern "C" long bn_atol(const char* s) { return bn_strtol(s, nullptr, 10); }
extern "C" long long bn_atoll(const char* s) { return bn_strtoll(s, nullptr, 10); }

// intmax_t and uintmax_t are long and unsigned long on x86-64.
extern "C" intmax_t bn_strtoimax(const char* s, char** end, int base) { return bn_strtol(s, end, base); }
extern "C" uintmax_t bn_strtoumax(const char* s, char** end, int base) { return bn_strtoul(s, end, base); }
