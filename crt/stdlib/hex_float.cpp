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

// The value nearest (m + a little, when sticky) × 2^e2 in the format, m != 0. Tininess is
// judged after rounding, as the x86 processor does: a result below the smallest normal that is
// inexact, or an inexact value that only rounds up to it when its exponent is bounded, is an
// underflow.
uint64_t round_binary(uint64_t m, bool sticky, int64_t e2, bool& range_error, const FloatFormat& f) {
  int lz = __builtin_clzll(m);
  m <<= lz;
  e2 -= lz;
  int64_t top = e2 + 63;  // the power of two of the first bit
  if (top > f.max_exponent) {
    range_error = true;
    return f.infinity_bits();
  }
  int64_t ulp = top - f.fraction_bits > f.min_ulp() ? top - f.fraction_bits : f.min_ulp();
  int64_t drop = ulp - e2;  // 63 - fraction_bits or more
  uint64_t mant = drop < 64 ? m >> drop : 0;
  uint64_t rest = drop < 64 ? m & ((static_cast<uint64_t>(1) << drop) - 1) : m;
  uint64_t half = drop <= 64 ? static_cast<uint64_t>(1) << (drop - 1) : 0;
  bool up = drop <= 64 && (rest > half || (rest == half && (sticky || (mant & 1) != 0)));
  mant += up ? 1 : 0;
  if (top < f.min_exponent) {
    bool inexact = rest != 0 || sticky;
    // Rounded to fraction_bits + 1 bits without a bound on the exponent, the value reaches the
    // smallest normal only from just below it: all ones followed by at least a half.
    int tail = 63 - f.fraction_bits;
    bool reaches_min = top == f.min_exponent - 1 && (m >> tail) == (static_cast<uint64_t>(2) << f.fraction_bits) - 1 &&
                       (m & ((static_cast<uint64_t>(1) << tail) - 1)) >= static_cast<uint64_t>(1) << (tail - 1);
    if (inexact && !reaches_min) range_error = true;
    return mant;  // 2^fraction_bits is the smallest normal itself
  }
  return pack_normal(mant, ulp, range_error, f);
}

}  // namespace

uint64_t parse_hex(const char* p, const char** end, bool& range_error, const FloatFormat& format) {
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
  return m == 0 ? 0 : round_binary(m, sticky, e2, range_error, format);
}

}  // namespace bn::number
