// 128-bit division from the processor's 128-by-64-bit divide: a divisor that fits in 64 bits
// takes one or two divides; a wider one takes one divide of the normalised operands, whose
// quotient estimate is at most one too large (the method of Hacker's Delight, 9-5).
#include "crt/builtins.h"

namespace {

uint64_t high(bn_uti v) { return static_cast<uint64_t>(v >> 64); }
uint64_t low(bn_uti v) { return static_cast<uint64_t>(v); }

// (hi:lo) / d, with hi < d so the quotient fits in 64 bits (divq faults otherwise).
uint64_t divide_128_by_64(uint64_t hi, uint64_t lo, uint64_t d, uint64_t* remainder) {
  uint64_t q, r;
  __asm__("divq %4" : "=a"(q), "=d"(r) : "a"(lo), "d"(hi), "rm"(d));
  *remainder = r;
  return q;
}

bn_uti divide(bn_uti a, bn_uti b, bn_uti* remainder) {
  if (b == 0) __builtin_trap();
  if (high(b) == 0) {
    uint64_t d = low(b), r;
    uint64_t q_high = 0, top = high(a);
    if (top >= d) {
      q_high = top / d;
      top %= d;
    }
    uint64_t q_low = divide_128_by_64(top, low(a), d, &r);
    *remainder = r;
    return (static_cast<bn_uti>(q_high) << 64) | q_low;
  }
  if (a < b) {
    *remainder = a;
    return 0;
  }
  // Divide a/2 by the divisor's top 64 bits after normalising them: the estimate's high half is
  // below the divisor, and shifting it back gives the quotient or one more.
  int n = __builtin_clzll(high(b));
  uint64_t top_of_b = high(b << n);
  bn_uti half = a >> 1;
  uint64_t unused;
  uint64_t q1 = divide_128_by_64(high(half), low(half), top_of_b, &unused);
  bn_uti q = (static_cast<bn_uti>(q1) << n) >> 63;
  if (q != 0) q--;
  bn_uti r = a - q * b;
  if (r >= b) {
    q++;
    r -= b;
  }
  *remainder = r;
  return q;
}

bn_uti magnitude(bn_ti v) {
  return v < 0 ? 0 - static_cast<bn_uti>(v) : static_cast<bn_uti>(v);
}
bn_ti with_sign(bn_uti v, bool negative) {
  return static_cast<bn_ti>(negative ? 0 - v : v);
}
}  // namespace

extern "C" {

bn_uti bn_udivmodti4(bn_uti a, bn_uti b, bn_uti* remainder) {
  bn_uti r;
  bn_uti q = divide(a, b, &r);
  if (remainder != nullptr) *remainder = r;
  return q;
}

bn_ti bn_divmodti4(bn_ti a, bn_ti b, bn_ti* remainder) {
  bn_uti r;
  bn_uti q = divide(magnitude(a), magnitude(b), &r);
  // through the unsigned magnitudes.
  if (remainder != nullptr) *remainder = with_sign(r, a < 0);
  return with_sign(q, (a < 0) != (b < 0));
}

bn_uti bn_udivti3(bn_uti a, bn_uti b) { return bn_udivmodti4(a, b, nullptr); }
bn_uti bn_umodti3(bn_uti a, bn_uti b) {
  bn_uti r;
  bn_udivmodti4(a, b, &r);
  return r;
}
bn_ti bn_divti3(bn_ti a, bn_ti b) { return bn_divmodti4(a, b, nullptr); }
bn_ti bn_modti3(bn_ti a, bn_ti b) {
  bn_ti r;
  bn_divmodti4(a, b, &r);
  return r;
}

}  // extern "C"

