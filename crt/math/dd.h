// Double-double arithmetic: a value held as an unevaluated sum hi + lo with |lo| <= ulp(hi)/2,
// about 106 bits. The transcendental functions compute in it and round once at the end, so
// their results are within a hair of half an ulp. Plain SSE2 arithmetic (no fused
// multiply-add): products are split in Dekker's way, which is exact while the factors are
// below 2^996 and the product's low part does not underflow (|a b| > 2^-969).
#pragma once
#include "crt/math/bits.h"

namespace bn::math {

struct Dd {
  double hi, lo;
};

// a + b exactly, any order of magnitude.
inline Dd two_sum(double a, double b) {
  double s = a + b;
  double bb = s - a;
  return {s, (a - (s - bb)) + (b - bb)};
}

// a + b exactly when |a| >= |b| (or a is zero).
inline Dd fast_two_sum(double a, double b) {
  double s = a + b;
  return {s, b - (s - a)};
}

// hi + lo == a, each with at most 26 significant bits.
inline Dd split(double a) {
  double c = 0x1.0000002p27 * a;  // 2^27 + 1
  double hi = c - (c - a);
  return {hi, a - hi};
}

// a * b exactly.
inline Dd two_prod(double a, double b) {
  double p = a * b;
  Dd x = split(a), y = split(b);
  return {p, ((x.hi * y.hi - p) + x.hi * y.lo + x.lo * y.hi) + x.lo * y.lo};
}

inline Dd dd_neg(Dd a) { return {-a.hi, -a.lo}; }

inline Dd dd_add(Dd a, Dd b) {
  Dd s = two_sum(a.hi, b.hi);
  Dd t = two_sum(a.lo, b.lo);
  s = fast_two_sum(s.hi, s.lo + t.hi);
  return fast_two_sum(s.hi, s.lo + t.lo);
}

inline Dd dd_add_d(Dd a, double b) {
  Dd s = two_sum(a.hi, b);
  return fast_two_sum(s.hi, s.lo + a.lo);
}

inline Dd dd_mul_d(Dd a, double b) {
  Dd p = two_prod(a.hi, b);
  return fast_two_sum(p.hi, p.lo + a.lo * b);
}

inline Dd dd_mul(Dd a, Dd b) {
  Dd p = two_prod(a.hi, b.hi);
  return fast_two_sum(p.hi, p.lo + (a.hi * b.lo + a.lo * b.hi));
}

// a / b; b.hi nonzero. One division: the quotient from the reciprocal is off by an ulp at
// most, and the exact remainder corrects it.
inline Dd dd_div(Dd a, Dd b) {
  double inv = 1 / b.hi;
  double q = a.hi * inv;
  Dd p = dd_mul_d(b, q);
  double r = ((a.hi - p.hi) - p.lo) + a.lo;  // a.hi - p.hi is exact: they agree to 50 bits
  return fast_two_sum(q, r * inv);
}

// sqrt(a); a.hi >= 0.
inline Dd dd_sqrt(Dd a) {
  if (a.hi == 0) return {0, 0};
  double s = sqrt_sd(a.hi);
  Dd p = two_prod(s, s);
  return fast_two_sum(s, (((a.hi - p.hi) - p.lo) + a.lo) / (2 * s));
}

}  // namespace bn::math
