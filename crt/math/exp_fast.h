// The exponential of the fast forms: exp(x) = 2^(k/128) e^(r + rl) with x = k ln2/128 + r + rl,
// 2^(j/128) from kExp2Fine and e^r - 1 - r from kExpPoly. Used by exp, exp2, pow, sinh, cosh
// and tanh.
#pragma once
#include "crt/math/fast.h"
#include "crt/math/fast_poly.h"
#include "crt/math/kernels.h"

namespace bn::math {

constexpr double k128OverLn2 = 0x1.71547652b82fep+7;
// ln2/128 for the reduction. With a fused multiply-add, x - k C for the double C nearest ln2/128
// is exact (a multiple of 2^-60 below 2^-8.5), and the rest of ln2/128 leaves |rl| <= 2^-45.2
// for |k| < 2^17.1. Without one, k C must itself be exact: C keeps 34 bits (|k| < 2^19) and r
// takes the rest in two parts.
constexpr double kLn2Over128 = 0x1.62e42fefa39efp-8;
constexpr double kLn2Over128Rest = 0x1.abc9e3b39803fp-63;
constexpr double kLn2Over128Hi = 0x1.62e42fef80000p-8;
constexpr double kLn2Over128Lo = 0x1.1cf79abc9e3b4p-43;
// Below this |x| every exp(x) and 2^(x log2(e)) is normal: the fast forms need not scale with
// care (exp(-708) = 2^-1021.4: with k = round(x 128/ln2), 2^(k>>7) stays at least 2^-1022 and
// the factor 2^(j/128) e^r at least 1 there).
constexpr double kExpFastLimit = 708;
// The error of (hi + lo) from exp_fast_reduced, in [0.99, 2.01): kExpPoly's 2^-65.3 times
// 2^(j/128) < 2, and below 2^-67.1 from the roundings (of q and lo, 2^-69 and 2^-70; tl q,
// left out, 2^-70).
constexpr double kExpFastError = 0x1p-64;

// (hi + lo) 2^e.
struct ExpFast {
  double hi, lo;
  int e;
};

// x = k ln2/128 + r + rl.
struct ExpReduced {
  int64_t k;
  double r, rl;
};

// t + kRoundShift for |t| < 2^51 holds round(t) in its low bits: the integer without a
// conversion. kd is that integer as a double.
BN_MATH_INLINE int64_t shifted_integer(double shifted, double* kd) {
  *kd = shifted - kRoundShift;
  return static_cast<int64_t>(bits_of(shifted) - bits_of(kRoundShift));
}

// e^r - 1 - r = r^2 (even + r odd), kExpPoly's even and odd parts (Estrin's order), so that
// e^-r - 1 + r = r^2 (even - r odd) costs two operations more.
struct ExpPolyParts {
  double r2, even, odd;
};

template <typename Ops>
BN_MATH_INLINE ExpPolyParts exp_poly_parts(double r) {
  double r2 = r * r;
  return {r2, Ops::mul_add(r2, kExpPoly[2], kExpPoly[0]), Ops::mul_add(r2, kExpPoly[3], kExpPoly[1])};
}

// exp(k ln2/128 + r + rl) for |r| <= ln2/256 (a hair more), |rl| <= 2^-40 (rl^2 then drops out),
// with kExpPoly's parts of r.
template <typename Ops>
BN_MATH_INLINE ExpFast exp_fast_reduced(int64_t k, double r, double rl, const ExpPolyParts& p) {
  int j = static_cast<int>(k & 127);
  double th = kExp2Fine[j][0], tl = kExp2Fine[j][1];
  double q = p.r2 * Ops::mul_add(r, p.odd, p.even);
  // (th + tl)(1 + r + q)(1 + rl): th + th r in two parts, the small terms summed before the
  // largest of them, th (1 + rl) q, so that only that sum rounds with any weight.
  Dd a = Ops::mul_exact(th, r);
  Dd s = fast_two_sum(th, a.hi);
  double v = Ops::mul_add(th, rl, tl);  // (tl + th rl)(1 + r)
  double rest = (s.lo + a.lo) + Ops::mul_add(v, r, v);
  double lo = Ops::mul_add(Ops::mul_add(th, rl, th), q, rest);
  return {s.hi, lo, static_cast<int>(k >> 7)};  // floor(k / 128)
}

template <typename Ops>
BN_MATH_INLINE ExpFast exp_fast_reduced(int64_t k, double r, double rl) {
  return exp_fast_reduced<Ops>(k, r, rl, exp_poly_parts<Ops>(r));
}

// x = k ln2/128 + r + rl for |x| < 746.
template <typename Ops>
BN_MATH_INLINE ExpReduced exp_reduce(double x) {
  double kd;
  int64_t k = shifted_integer(Ops::mul_add(x, k128OverLn2, kRoundShift), &kd);
  if constexpr (Ops::kFused) return {k, Ops::mul_add(-kd, kLn2Over128, x), -kd * kLn2Over128Rest};
  double r1 = x - kd * kLn2Over128Hi;  // exact: kd * hi is, and the difference by Sterbenz's lemma
  double p = kd * kLn2Over128Lo;
  double r = r1 - p;
  return {k, r, (r1 - r) - p};
}

// Adding it rounds |x| < 2^44 to a multiple of 1/128, which its low bits then hold.
constexpr double kRoundShift128 = kRoundShift / 128;

// x = k/128 + f exactly (|f| <= 1/256), then f ln2 = r + rl in two parts: 2^x as exp's core
// takes it, for |x| < 2^44.
template <typename Ops>
BN_MATH_INLINE ExpReduced exp2_reduce(double x) {
  double shifted = x + kRoundShift128;
  int64_t k = static_cast<int64_t>(bits_of(shifted) - bits_of(kRoundShift128));
  double f = x - (shifted - kRoundShift128);
  Dd r = Ops::mul_exact(f, kLn2Hi);
  return {k, r.hi, Ops::mul_add(f, kLn2Lo, r.lo)};
}

}  // namespace bn::math
