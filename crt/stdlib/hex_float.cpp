// Hexadecimal floating input: exact, so rounding needs only the first 64 significant bits and
// whether any bit after them is set.
#include <stdint.h>

#include "crt/stdlib/float_parse.h"

namespace bn::number {
namespace {

int hex_value(char c) {
  if (is_digit(c)) return c - '0';
  char l = static_cast<char>(c | 0x20);
  return l >= 'a' && l <= 'f' ? l - 'a' + 10 : -1;
}

// The double nearest (m + a little, when sticky) × 2^e2, m != 0. Tininess is judged after
// rounding, as the x86 processor does: a result below DBL_MIN that is inexact, or an inexact
// value that only rounds up to DBL_MIN when its exponent is bounded, is an underflow.
uint64_t round_binary(uint64_t m, bool sticky, int64_t e2, bool& range_error) {
  int lz = __builtin_clzll(m);
  m <<= lz;
  e2 -= lz;
  int64_t top = e2 + 63;  // the power of two of the first bit
  if (top > 1023) {
    range_error = true;
    return kInfinityBits;
  }
  int64_t ulp = top - 52 > -1074 ? top - 52 : -1074;
  int64_t drop = ulp - e2;  // 11 or more
  uint64_t mant = drop < 64 ? m >> drop : 0;
  uint64_t rest = drop < 64 ? m & ((static_cast<uint64_t>(1) << drop) - 1) : m;
  uint64_t half = drop <= 64 ? static_cast<uint64_t>(1) << (drop - 1) : 0;
  bool up = drop <= 64 && (rest > half || (rest == half && (sticky || (mant & 1) != 0)));
  mant += up ? 1 : 0;
  if (top < -1022) {
    bool inexact = rest != 0 || sticky;
    // Rounded to 53 bits without a bound on the exponent, the value reaches 2^-1022 only from
    // just below it: 53 one bits followed by at least a half.
    bool reaches_min = top == -1023 && (m >> 11) == (static_cast<uint64_t>(1) << 53) - 1 && (m & 0x7ff) >= 0x400;
    if (inexact && !reaches_min) range_error = true;
    return mant;  // 2^52 is DBL_MIN itself
  }
  return pack_normal(mant, ulp, range_error);
}

}  // namespace

uint64_t parse_hex(const char* p, const char** end, bool& range_error) {
  *end = p;
  uint64_t m = 0;
  bool sticky = false;
  bool any = false;
  int taken = 0;       // significant hex digits in m
  int64_t e2 = 0;      // m × 2^e2 is the value of the digits read
  bool point = false;
  for (;; p++) {
    if (*p == '.' && !point) {
      point = true;
      continue;
    }
    int v = hex_value(*p);
    if (v < 0) break;
    any = true;
    if (taken < 16 && (taken > 0 || v != 0)) {
      m = m << 4 | static_cast<uint64_t>(v);
      taken++;
      if (point) e2 -= 4;
    } else if (taken == 16) {
      sticky |= v != 0;
      if (!point) e2 += 4;
    } else if (point) {
      e2 -= 4;  // a leading zero after the point
    }
    if (e2 < -4 * kExponentLimit) e2 = -4 * kExponentLimit;
  }
  if (!any) return 0;
  if ((*p | 0x20) == 'p') {
    const char* after;
    int64_t exp = read_exponent(p + 1, &after);
    if (after != p + 1) {
      e2 += exp;
      p = after;
    }
  }
  *end = p;
  return m == 0 ? 0 : round_binary(m, sticky, e2, range_error);
}

}  // namespace bn::number
