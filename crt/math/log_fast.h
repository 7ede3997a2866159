// The logarithm of the fast forms: x = 2^e z with z in [0.6875, 1.375), invc from kLogFine
// near 1/z, and log(x) = e ln2 + log(1/invc) + log(1 + r) with r = z invc - 1, |r| <= 2^-7,
// exact; log(1 + r) - r from kLogPoly. Used by log, log2, log10 and pow.
#pragma once
#include "crt/math/fast.h"
#include "crt/math/fast_poly.h"
#include "crt/math/kernels.h"

namespace bn::math {

// x's bits less this split into e (the top 12, arithmetic) and the table index (the next 7);
// z keeps the mantissa with the exponent of this origin or the next.
constexpr uint64_t kLogTableOrigin = 0x3fe6000000000000ull;

inline bool is_positive_normal(uint64_t ix) { return ix - (1ull << 52) < kExponentMask - (1ull << 52); }

// log(x) = hi + lo within err.
struct LogFast {
  double hi, lo, err;
};

// The pieces of x every logarithm starts from.
struct LogReduced {
  const LogEntry* t;
  double ed;  // e
  double r, rl;  // z invc - 1 = r + rl
};

// r = z invc - 1 exactly: one fused multiply-add (the product is a multiple of 2^-60 and r
// within 2^-7), or without one the exact product less 1 in two parts.
template <typename Ops>
BN_MATH_INLINE LogReduced log_reduce(uint64_t ix) {
  uint64_t tmp = ix - kLogTableOrigin;
  const LogEntry* t = &kLogFine[(tmp >> 45) & 127];
  double ed = static_cast<double>(static_cast<int64_t>(tmp) >> 52);
  double z = from_bits(ix - (tmp & (0xfffull << 52)));
  if constexpr (Ops::kFused) return {t, ed, Ops::mul_add(z, t->invc, -1.0), 0};
  Dd p = Ops::mul_exact(z, t->invc);
  return {t, ed, p.hi - 1, p.lo};  // p.hi - 1 is exact: p.hi lies within 2^-7 of 1
}

// log(1 + r + rl) - log(1 + r) for the plain forms: rl (1 - r + r^2), rl below 2^-53.
BN_MATH_INLINE double log_low_part(double r, double r2, double rl) { return rl * (r2 - r) + rl; }

// The error bound of log_fast: kLogPoly's 2^-65.8 |r|, with |r| <= 2.1 |log x| (|log x| >=
// 2^-8 away from the two intervals about 1, and about |r| in them), and the roundings: below
// 1.75 2^-53 r^2 from r^2, the polynomial (|p| < 1/2) and lo (two roundings a step without a
// fused multiply-add), 2^-95 from e ln2 and logc_lo where log x >= 2^-9 (both zero elsewhere).
// As err = 2^-52 r^2 + 2^-64 |hi|.
constexpr double kLogSquareError = 0x1p-52;
constexpr double kLogRelativeError = 0x1p-64;

// log(x) for a positive normal x, ix its bits.
template <typename Ops>
BN_MATH_INLINE LogFast log_fast(uint64_t ix) {
  LogReduced q = log_reduce<Ops>(ix);
  double r = q.r;
  // e ln2 + logc: the high parts sum exactly (both on the grid of 2^-42, below 2^10), and r
  // adds to them in a fast two-sum (the table checks the exponents).
  Dd s = fast_two_sum(Ops::mul_add(q.ed, kLn2Hi42, q.t->logc_hi), r);
  double low = s.lo + Ops::mul_add(q.ed, kLn2Lo42, q.t->logc_lo);
  double r2 = r * r;
  if constexpr (!Ops::kFused) low += log_low_part(r, r2, q.rl);
  const double* c = kLogPoly;
  double p = Ops::mul_add(r, c[6], c[5]);
  for (int k = 4; k >= 0; k--) p = Ops::mul_add(r, p, c[k]);
  double err = Ops::mul_add(r2, kLogSquareError, __builtin_fabs(s.hi) * kLogRelativeError);
  return {s.hi, Ops::mul_add(r2, p, low), err};
}

constexpr Dd kInvLn2 = {0x1.71547652b82fep+0, 0x1.777d0ffda0d24p-56};
constexpr Dd kInvLn10 = {0x1.bcb7b1526e50ep-2, 0x1.95355baaafad3p-57};

// log2(x) = e + log2(1/invc) + log(1 + r)/ln2, with r/ln2 in two parts and the rest from
// kLog2Poly. Its bound is log_fast's but for r^2's part: kLog2Poly's error after its first
// coefficient, 2^-65.4 |r|, and |r| <= 2.1 ln2 |log2 x|; the first coefficient's rounding
// (2^-56.4 r^2) and the evaluation's (as log's, with |p| < 0.73: 2.75 2^-53 r^2) within
// 2^-51.4 r^2.
constexpr double kLog2SquareError = 0x1.8p-52;
template <typename Ops>
BN_MATH_INLINE LogFast log2_fast(uint64_t ix) {
  LogReduced q = log_reduce<Ops>(ix);
  double r = q.r;
  Dd w = Ops::mul_exact(r, kInvLn2.hi);
  Dd s = fast_two_sum(q.ed + q.t->log2c_hi, w.hi);  // e + log2c_hi is exact, as log_fast's sum
  double low = (s.lo + q.t->log2c_lo) + Ops::mul_add(r, kInvLn2.lo, w.lo);
  double r2 = r * r;
  if constexpr (!Ops::kFused) low += log_low_part(r, r2, q.rl) * kInvLn2.hi;
  const double* c = kLog2Poly;
  double p = Ops::mul_add(r, c[6], c[5]);
  for (int k = 4; k >= 0; k--) p = Ops::mul_add(r, p, c[k]);
  double err = Ops::mul_add(r2, kLog2SquareError, __builtin_fabs(s.hi) * kLogRelativeError);
  return {s.hi, Ops::mul_add(r2, p, low), err};
}

// log(x)/ln10: log's bound scaled by 1/ln10 < 0.44, and 0.31 of it more for the product's
// roundings (2^-54.2 r^2 from lo's, 2^-105 |hi| from the rest).
constexpr double kLog10ErrorScale = 0.75;

template <typename Ops>
BN_MATH_INLINE LogFast log10_fast(uint64_t ix) {
  LogFast l = log_fast<Ops>(ix);
  Dd p = Ops::mul_exact(l.hi, kInvLn10.hi);
  double lo = Ops::mul_add(l.lo, kInvLn10.hi, Ops::mul_add(l.hi, kInvLn10.lo, p.lo));
  return {p.hi, lo, l.err * kLog10ErrorScale};
}

}  // namespace bn::math
