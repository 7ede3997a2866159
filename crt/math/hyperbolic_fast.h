// The hyperbolic functions' fast forms, over exp_fast_reduced: e^|x| and its reciprocal for
// sinh and cosh, e^2|x| for tanh; below 2^-4, where the exponentials' difference would lose
// too much, odd series (kSinhPoly, kTanhPoly).
#pragma once
#include "crt/math/exp_fast.h"

namespace bn::math {

// Below it the series answer sinh and tanh; from 2^-26 on (below, the forms answer x).
constexpr double kHyperbolicSeriesLimit = 0x1p-4;

// e^a = (hi + lo) 2^e, normalised (|lo| <= ulp(hi)/2), and e^-a = (ihi + ilo) 2^-e from one
// division: ihi = RN(1/hi), ilo = (1 - ihi hi - ihi lo)/hi, the remainder exact. Each within
// 2^-64 (kExpFastError) of itself, relative.
struct ExpPair {
  double hi, lo, ihi, ilo;
  int e;
};

template <typename Ops>
BN_MATH_INLINE ExpPair exp_pair(double a) {
  ExpReduced q = exp_reduce<Ops>(a);
  ExpFast f = exp_fast_reduced<Ops>(q.k, q.r, q.rl);
  Dd n = fast_two_sum(f.hi, f.lo);
  double inv = 1 / n.hi;
  double ilo = Ops::mul_add(-inv, n.lo, remainder_of<Ops>(1.0, n.hi, inv)) * inv;
  return {n.hi, n.lo, inv, ilo, f.e};
}

// 2^d, for e^-a in the units of e^a (d = -2e, or the difference of two exponents, at most 0):
// from d = -1000 down (a > 346) e^-a is far below an ulp of e^a, and 2^-1000 keeps it so. d is
// taken in 64 bits and clamped both ways: the forms compute it before their range checks.
BN_MATH_INLINE double reciprocal_scale(int64_t d) { return pow2(static_cast<int>(d > -1000 ? (d < 0 ? d : 0) : -1000)); }

// e - 1 without overflow, for an exponent computed before the range check.
BN_MATH_INLINE int halved_exponent(int e) { return static_cast<int>(static_cast<unsigned>(e) - 1u); }

// x + x^3 p(x^2) for a series p.
template <typename Ops, int n>
BN_MATH_INLINE Dd odd_series(double x, const double (&c)[n]) {
  double x2 = x * x;
  double p = c[n - 1];
  for (int k = n - 2; k >= 0; k--) p = Ops::mul_add(x2, p, c[k]);
  return {x, (x * x2) * p};
}

// The series' bound, relative: the fit (2^-64.6, 2^-64.8), the first coefficient's rounding
// (2^-55 |x|^3) and the roundings of x^3 p (four of 2^-53 on a term at most x^2/3 <= 2^-9.6
// of x) within 2^-62.
constexpr double kHyperbolicSeriesError = 0x1p-62;

// cosh(|x|) = (e^|x| + e^-|x|)/2 from one reduction: e^-|x| = 2^(-k/128) e^(-r - rl), in
// e^|x|'s units (it is the smaller: a fast two-sum), needs less precision than e^|x| (its share
// of the sum is at most half, below 2^-17 from |x| = 6 on) and takes only the table's value
// times 1 + rho, rho = e^-r - 1 from the polynomial's parts of r: no second exponential, no
// division. e^|x| is within 2^-64 of itself; e^-|x| = (t + tl)(1 + rho), |rho| <= 2^-8.5, within
// 2^-59.5 of itself: rho's two roundings, the low part's, and tl rho left out, each 2^-53 |rho|.
constexpr double kCoshError = 0x1.02p-64;
constexpr double kCoshSmallerError = 0x1.8p-60;

template <typename Ops>
BN_MATH_INLINE FastValue cosh_fast(double ax) {
  ExpReduced q = exp_reduce<Ops>(ax);
  ExpPolyParts poly = exp_poly_parts<Ops>(q.r);
  ExpFast p = exp_fast_reduced<Ops>(q.k, q.r, q.rl, poly);
  uint64_t km = 0 - static_cast<uint64_t>(q.k);  // -k, wrapping where k is meaningless
  const double* t = kExp2Fine[km & 127];
  double rho = Ops::mul_add(poly.r2, Ops::mul_add(-q.r, poly.odd, poly.even), -q.r) - q.rl;
  double s = reciprocal_scale((static_cast<int64_t>(km) >> 7) - (q.k >> 7));
  double small = t[0] * s;
  Dd c = fast_two_sum(p.hi, small);
  double lo = (c.lo + p.lo) + Ops::mul_add(t[0], rho, t[1]) * s;
  return {c.hi, lo, Ops::mul_add(small, kCoshSmallerError, c.hi * kCoshError), halved_exponent(p.e)};
}

// sinh(|x|) = (e^|x| - e^-|x|)/2 for |x| >= 2^-4 (a fast two-sum, e^-|x| in e^|x|'s units),
// each part within 2^-64 of itself, e^-|x| the smaller: the difference within 2^-62.98 e^|x|,
// absolute (relative to the difference that grows as it shrinks: the rounding test sees it).
constexpr double kSinhError = 0x1.04p-63;

template <typename Ops>
BN_MATH_INLINE FastValue sinh_fast(double ax) {
  ExpPair p = exp_pair<Ops>(ax);
  double s = reciprocal_scale(-2 * static_cast<int64_t>(p.e));
  Dd d = fast_two_sum(p.hi, -(p.ihi * s));
  return {d.hi, (d.lo + p.lo) - p.ilo * s, p.hi * kSinhError, halved_exponent(p.e)};
}

// tanh(|x|) = (e^2|x| - 1)/(e^2|x| + 1) for |x| >= 2^-4: e^2|x| = (hi + lo) 2^e normalised,
// 1 = 2^-e in its units (at most hi: fast two-sums), the quotient in two parts (its remainder
// exact). N = e^2|x| - 1 and M = e^2|x| + 1 are each off by 2^-64 e^2|x|, so N/M by
// 2^-64 (e^2|x|/M + N/M) <= 2^-62.98, absolute; the quotient's own error is below 2^-100.
constexpr double kTanhError = 0x1.04p-63;

template <typename Ops>
BN_MATH_INLINE FastValue tanh_fast(double ax) {
  ExpReduced q = exp_reduce<Ops>(2 * ax);
  ExpFast f = exp_fast_reduced<Ops>(q.k, q.r, q.rl);
  Dd e = fast_two_sum(f.hi, f.lo);
  double one = pow2(-static_cast<int>(static_cast<unsigned>(f.e) < 64 ? f.e : 63));  // 2^-e, e in [0, 63] inside the range
  Dd n = fast_two_sum(e.hi, -one), m = fast_two_sum(e.hi, one);
  double nl = n.lo + e.lo, ml = m.lo + e.lo;
  double inv = 1 / m.hi;
  double t = n.hi * inv;
  return {t, Ops::mul_add(-t, ml, remainder_of<Ops>(n.hi, m.hi, t) + nl) * inv, kTanhError, 0};
}

}  // namespace bn::math
