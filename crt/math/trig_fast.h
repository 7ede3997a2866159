// The sine and cosine of the fast forms: x = k pi/64 + r + rl, |r| <= pi/128, and with a =
// j pi/64 (j = k mod 128) sin(a + r) = sin(a) cos(r) + cos(a) sin(r), the sines and cosines of a
// from kSinTable and those of r from kSinPoly and kCosPoly. cos(x) = sin(x + pi/2) is the same
// sum at j + 32. Used by sin, cos and tan.
#pragma once
#include "crt/math/fast.h"
#include "crt/math/fast_poly.h"
#include "crt/math/kernels.h"

namespace bn::math {

// Below it the reduction is Cody and Waite's (|k| < 2^20.4); above, the integer one.
constexpr double kTrigMediumLimit = 0x1p16;

// x = k pi/64 + r + rl within 2^-91 + 2^-104 |r|, |rl| <= 2^-52 |r|. ok is false where the
// last subtraction was not exact (x within 2^-37, 2^-17 without a fused multiply-add, of a
// multiple of pi/64, where |r| is as small).
struct TrigReduced {
  int64_t k;
  double r, rl;
  bool ok;
};

// For |x| < kTrigMediumLimit. x - k C1 is exact: with a fused multiply-add by the grid of C1 =
// RN(pi/64) (a multiple of 2^-58 below 2^-5.3), without one because k C1 is exact (C1 of 33
// bits) and Sterbenz's lemma holds. k C2 is exact in two parts, or itself; the plain form's
// third part leaves rl up to 2^-49.6, which a fast two-sum brings back below 2^-52 |r|.
template <typename Ops>
BN_MATH_INLINE TrigReduced trig_reduce(double x) {
  double shifted = Ops::mul_add(x, k64OverPi, kRoundShift);
  double kd = shifted - kRoundShift;
  int64_t k = static_cast<int64_t>(bits_of(shifted) - bits_of(kRoundShift));
  if constexpr (Ops::kFused) {
    double r1 = Ops::mul_add(-kd, kPiOver64[0], x);
    Dd p = Ops::mul_exact(kd, kPiOver64[1]);
    double r = r1 - p.hi;
    bool ok = (bits_of(r1) & ~kSignBit) >= bits_of(0x1p-37);  // |p.hi| < 2^-37.6
    return {k, r, ((r1 - r) - p.hi) - p.lo, ok};
  }
  const double* c = kPiOver64Split;
  double r1 = x - kd * c[0];
  double p = kd * c[1];
  double r = r1 - p;
  bool ok = (bits_of(r1) & ~kSignBit) >= bits_of(0x1p-17);  // |p| < 2^-17.6
  Dd n = fast_two_sum(r, ((r1 - r) - p) - kd * c[2]);
  return {k, n.hi, n.lo, ok};
}

// The parts of r both sums share.
struct TrigPowers {
  double r2;
  double sr;  // sin(r) - r
  double cr;  // cos(r) - 1
};

template <typename Ops>
BN_MATH_INLINE TrigPowers trig_powers(double r) {
  double r2 = r * r;
  const double* s = kSinPoly;
  const double* c = kCosPoly;
  double sp = Ops::mul_add(r2, Ops::mul_add(r2, s[2], s[1]), s[0]);
  double cp = Ops::mul_add(r2, Ops::mul_add(r2, Ops::mul_add(r2, c[3], c[2]), c[1]), c[0]);
  return {r2, (r * r2) * sp, r2 * cp};
}

// The error bound of trig_sum, relative. S = sin(a) is at most twice the result (j = 1, r =
// -pi/128), and S times 2^-62.9 comes from the roundings of S (cos r - 1): cos r - 1, below
// 2^-11.7, within 2^-51.7 of itself (r^2, the polynomial, the product), and lo's last rounding.
// The rest is below 2^-63.5 of the result: kSinPoly's 2^-66.7 |r|, sin r - r within 2^-53.6
// r^2 of r, rl's second-order term (|rl| <= 2^-53 |r| times r^2/2), the inner roundings. And
// 2^-90 absolute for the reduction, where the result is as small as r.
constexpr double kTrigRelativeError = 0x1.8p-62;
constexpr double kTrigAbsoluteError = 0x1p-90;

// sin(j pi/64 + r + rl) = hi + lo for j = k mod 128 (cos(x) at j + 32), |lo| up to 2^-11
// |hi|: S + C r in two parts (a fast two-sum: |S| >= sin(pi/64) > |C r| but where S = 0),
// then the small terms: S (cos r - 1) + C (sin r - r) + rl (C - S r) + the table's low parts.
template <typename Ops>
BN_MATH_INLINE Dd trig_sum(int64_t j, const TrigPowers& p, double r, double rl) {
  const double* s = kSinTable[j & 127];
  const double* c = kSinTable[(j + 32) & 127];
  Dd cr = Ops::mul_exact(c[0], r);
  Dd h = fast_two_sum(s[0], cr.hi);
  double small = (h.lo + cr.lo) + Ops::mul_add(c[1], r, s[1]);
  small = Ops::mul_add(rl, Ops::mul_add(-s[0], r, c[0]), small);
  small = Ops::mul_add(s[1], p.cr, small);
  return {h.hi, Ops::mul_add(s[0], p.cr, Ops::mul_add(c[0], p.sr, small))};
}

// tan = sin/cos, each from trig_sum, each within kTrigRelativeError of itself where both are
// at least 2^-25 (there the reduction's absolute 2^-90 adds below 2^-65 of either); the quotient
// in two parts (the remainder of q against the cosine's high part is exact) adds 2^-100.
constexpr double kTanRelativeError = 2 * kTrigRelativeError + 0x1p-64;
constexpr double kTanSmallest = 0x1p-25;

// tan(x) for x = k pi/64 + r + rl; large is false where the sine or the cosine is below 2^-25.
template <typename Ops>
BN_MATH_INLINE FastValue tan_fast(const TrigReduced& q, bool* large) {
  TrigPowers p = trig_powers<Ops>(q.r);
  // both normalised (trig_sum's low parts reach 2^-11 of the high ones) before the quotient
  Dd s = trig_sum<Ops>(q.k, p, q.r, q.rl);
  s = fast_two_sum(s.hi, s.lo);
  Dd c = trig_sum<Ops>(q.k + 32, p, q.r, q.rl);
  c = fast_two_sum(c.hi, c.lo);
  double inv = 1 / c.hi;
  double t = s.hi * inv;
  double rest = remainder_of<Ops>(s.hi, c.hi, t) + s.lo;
  *large = (bits_of(s.hi * c.hi) & ~kSignBit) >= bits_of(kTanSmallest);
  return {t, Ops::mul_add(-t, c.lo, rest) * inv, __builtin_fabs(t) * kTanRelativeError, 0};
}

// x = k pi/64 + r, |r| <= pi/128 (a hair more) in two parts, for finite |x| >= 2^-10: the integer
// method (trig_reduce.cpp), any size, to 2^-100 of r.
int reduce_pi_over_64_huge(double x, Dd* r);

// Either reduction of a finite x, by its size: the table's below kTrigMediumLimit, else the
// integer method's (exact, so ok).
template <typename Ops>
BN_MATH_INLINE TrigReduced trig_reduce_finite(double x) {
  if (__builtin_expect(__builtin_fabs(x) < kTrigMediumLimit, 1)) return trig_reduce<Ops>(x);
  Dd r;
  int k = reduce_pi_over_64_huge(x, &r);
  return {k, r.hi, r.lo, true};
}

}  // namespace bn::math
