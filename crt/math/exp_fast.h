// The exponential of the fast forms: exp(x) = 2^(k/128) e^r with x = k ln2/128 + r, 2^(j/128)
// from kExp2Fine and e^r from its Taylor series. Used by exp, exp2 and pow.
#pragma once
#include "crt/math/fast.h"
#include "crt/math/kernels.h"

namespace bn::math {

constexpr double k128OverLn2 = 0x1.71547652b82fep+7;
// ln2/128 with 34 significant bits, so k * hi is exact for |k| < 2^19, and the rest.
constexpr double kLn2Over128Hi = 0x1.62e42fef80000p-8;
constexpr double kLn2Over128Lo = 0x1.1cf79abc9e3b4p-43;
// Below this |x| every exp(x) and 2^(x log2(e)) is normal: the fast forms need not scale with
// care (exp(-708) = 2^-1021.4: with k = round(x 128/ln2), 2^(k>>7) stays at least 2^-1022 and
// the factor 2^(j/128) e^r at least 1 there).
constexpr double kExpFastLimit = 708;
// The error of (hi + lo) from exp_fast_reduced, in [0.99, 2.01): truncation below 2^-71.8,
// the rounding of q, of rl + q and of the last sum each below 2^-70.
constexpr double kExpFastError = 0x1p-67;

// (hi + lo) 2^e.
struct ExpFast {
  double hi, lo;
  int e;
};

// exp(k ln2/128 + r + rl) for |r| <= ln2/256 (a hair more), |rl| <= 2^-50 |r| + 2^-60.
template <typename Ops>
BN_MATH_INLINE ExpFast exp_fast_reduced(int64_t k, double r, double rl) {
  int j = static_cast<int>(k & 127);
  double th = kExp2Fine[j][0], tl = kExp2Fine[j][1];
  // e^r - 1 - r: r^2/2 + ... + r^6/720 (the next term is below 2^-71.8), in Estrin's order.
  double r2 = r * r;
  double q = Ops::mul_add(r2, 1.0 / 720, Ops::mul_add(r, 1.0 / 120, 1.0 / 24));
  q = r2 * Ops::mul_add(r2, q, Ops::mul_add(r, 1.0 / 6, 0.5));
  // (th + tl)(1 + r + rl + q): th + th r in two parts, the small rest summed before the largest
  // of it, th (rl + q), so that only that sum rounds with any weight.
  Dd a = Ops::mul_exact(th, r);
  Dd s = fast_two_sum(th, a.hi);
  double rest = (s.lo + a.lo) + Ops::mul_add(tl, r, tl);
  return {s.hi, Ops::mul_add(th, rl + q, rest), static_cast<int>(k >> 7)};  // floor(k / 128)
}

// t + kRoundShift for |t| < 2^51 holds round(t) in its low bits: the integer without a
// conversion. kd is that integer as a double.
BN_MATH_INLINE int64_t shifted_integer(double shifted, double* kd) {
  *kd = shifted - kRoundShift;
  return static_cast<int64_t>(bits_of(shifted) - bits_of(kRoundShift));
}

// x = k ln2/128 + r + rl for |x| < 746: k, and r in two parts.
template <typename Ops>
BN_MATH_INLINE int64_t exp_reduce(double x, double* r, double* rl) {
  double kd;
  int64_t k = shifted_integer(Ops::mul_add(x, k128OverLn2, kRoundShift), &kd);
  double r1 = Ops::mul_add(-kd, kLn2Over128Hi, x);  // exact: kd * hi is, and the difference by Sterbenz's lemma
  double p = kd * kLn2Over128Lo;
  *r = r1 - p;
  *rl = (r1 - *r) - p;
  return k;
}

}  // namespace bn::math
