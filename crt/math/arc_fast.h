// The inverse trigonometric functions' fast forms: polynomials by interval, atan(i/32 + h) from
// kAtanIntervals for an argument in [0, 1] (atan, and atan2 of the smaller over the larger), and
// asin(i/64 + h) from kAsinIntervals for one in [0, 1/2] (asin and acos, of |x| or, above 1/2,
// of sqrt((1 - |x|)/2)). Each result is base + k f: a multiple of pi/2 and a small factor.
#pragma once
#include "crt/math/fast.h"
#include "crt/math/kernels.h"

namespace bn::math {

// f(i/n + h + hl) = hi + lo for a row of an interval table: a0 + a1 h in two parts (a fast
// two-sum: |a0| > |a1 h| but in row 0, where a0 = 0), then h^2 (a2 + a3 h + ...), the low parts
// and hl f'(i/n + h) = hl (a1 + 2 a2 h), the next term below 2^-64 of f for hl within 2^-52 of
// i/n + h.
// The sum h^2 (a2 + ... + a_degree h^(degree - 2)) in Estrin's order, a[k + 2] the coefficient
// of h^k, for degree 7 (acos's factor), 8 (asin) or 9 (atan).
template <typename Ops, int kDegree>
BN_MATH_INLINE double interval_tail(const double* a, double h, double h2) {
  static_assert(kDegree >= 7 && kDegree <= 9, "the tables' degrees");
  double h4 = h2 * h2;
  double e0 = Ops::mul_add(h, a[5], a[4]), e1 = Ops::mul_add(h, a[7], a[6]), e2 = Ops::mul_add(h, a[9], a[8]);
  if constexpr (kDegree == 7) return Ops::mul_add(h4, e2, Ops::mul_add(h2, e1, e0));
  double e3 = a[10];
  if constexpr (kDegree == 9) e3 = Ops::mul_add(h, a[11], a[10]);
  return Ops::mul_add(h4, Ops::mul_add(h2, e3, e2), Ops::mul_add(h2, e1, e0));
}

template <typename Ops, int kDegree, bool kLow = true>
BN_MATH_INLINE Dd interval_sum(const double* a, double h, double hl) {
  Dd p = Ops::mul_exact(a[2], h);
  Dd s = fast_two_sum(a[0], p.hi);
  double h2 = h * h;
  double low = (s.lo + p.lo) + Ops::mul_add(a[3], h, a[1]);
  if constexpr (kLow) low = Ops::mul_add(hl, Ops::mul_add(h + h, a[4], a[2]), low);
  return {s.hi, Ops::mul_add(h2, interval_tail<Ops, kDegree>(a, h, h2), low)};
}

// The row for u in [0, last/n] (a hair more) and h = u - i/n, exact: adding 1.5 2^52/n rounds
// u to a multiple of 1/n, which the low bits then hold. Any other u (a NaN the forms' range
// checks refuse later) still gives a row of the table.
template <int n, uint64_t last>
BN_MATH_INLINE uint64_t interval_of(double u, double* h) {
  constexpr double shift = kRoundShift / n;
  double shifted = u + shift;
  *h = u - (shifted - shift);
  uint64_t i = bits_of(shifted) - bits_of(shift);
  return i < last ? i : last;
}

// The relative error of interval_sum on each table: the fit (kAtanIntervals 2^-65.2,
// kAsinIntervals 2^-66.8) and the roundings of h^2 (...), three of 2^-53 on a term at most
// 2^-11 of atan (row 1, h = -1/64) and 2^-14 of asin.
constexpr double kAtanSumError = 0x1.2p-62;
constexpr double kAsinSumError = 0x1.4p-65;

// base + k (g.hi + g.lo) as hi + lo, for base zero or at least |k g.hi| (a fast two-sum).
BN_MATH_INLINE Dd add_multiple(Dd base, double k, Dd g) {
  Dd s = fast_two_sum(base.hi, k * g.hi);
  return {s.hi, (s.lo + base.lo) + k * g.lo};
}

constexpr Dd kHalfPi = {kPiOver2Hi, kPiOver2Lo};
constexpr Dd kPi = {kPiHi, kPiLo};

// atan(u + ul) for u in [0, 1] (a hair more), ul at most 2^-52 of u.
template <typename Ops>
BN_MATH_INLINE Dd atan_unit(double u, double ul) {
  double h;
  uint64_t i = interval_of<32, 32>(u, &h);
  return interval_sum<Ops, 9>(kAtanIntervals[i], h, ul);
}

// asin(u) for u in [0, 1/2] (a hair more).
template <typename Ops>
BN_MATH_INLINE Dd asin_half(double u) {
  double h;
  uint64_t i = interval_of<64, 32>(u, &h);
  return interval_sum<Ops, 8, false>(kAsinIntervals[i], h, 0);
}

// sqrt(z) = s + sl for z >= 2^-54, one division beside the root: sl = (z - s^2)/(2s) =
// (z - s^2) s/(2z).
template <typename Ops>
BN_MATH_INLINE Dd sqrt_parts(double z) {
  double s = sqrt_sd(z);
  double half_inv = 0.5 / z;
  return {s, remainder_of<Ops>(z, s, s) * s * half_inv};
}

// The angle of (|x|, |y|) in each octant, from g = atan(min/max): g, pi/2 - g (|y| > |x|),
// pi - g (x < 0), pi/2 + g (both): base + k g, indexed by (|y| > |x|) + 2 (x < 0).
struct Octant {
  double base_hi, base_lo, k;
};
constexpr Octant kOctants[4] = {
    {0, 0, 1}, {kPiOver2Hi, kPiOver2Lo, -1}, {kPiHi, kPiLo, -1}, {kPiOver2Hi, kPiOver2Lo, 1}};

// Where the quotient's remainder and low part stay normal and 1/max does: the larger below
// 2^996 (where the plain form's exact product can split it), the smaller from 2^-969, their
// ratio from 2^-61 (closer to 0 atan2_accurate answers it as the quotient).
constexpr double kAtan2Largest = 0x1p996;
constexpr double kAtan2Smallest = 0x1p-969;
constexpr double kAtan2SmallestRatio = 0x1p-61;

// The angle of (|x|, |y|) (atan2's sign is y's): atan_unit of min/max in two parts (1/max, then
// the remainder of the quotient, exact), then the octant: pi/2 - g is at least pi/4 >= g, so
// atan_unit's relative bound holds for the angle. inside is false outside the limits above.
template <typename Ops>
BN_MATH_INLINE FastValue atan2_fast(double y, double x, bool* inside) {
  double ax = __builtin_fabs(x), ay = __builtin_fabs(y);
  bool steep = ax < ay;
  double a = steep ? ax : ay, b = steep ? ay : ax;
  double inv = 1 / b;
  double q = a * inv;
  Dd g = atan_unit<Ops>(q, remainder_of<Ops>(a, b, q) * inv);
  const Octant& o = kOctants[static_cast<int>(steep) + 2 * static_cast<int>(sign_bit(x))];
  Dd angle = add_multiple({o.base_hi, o.base_lo}, o.k, g);
  *inside = bits_within(bits_of(a), bits_of(kAtan2Smallest), bits_of(kAtan2Largest)) &
            bits_within(bits_of(b), bits_of(kAtan2Smallest), bits_of(kAtan2Largest)) &
            (bits_of(q) >= bits_of(kAtan2SmallestRatio));
  return {angle.hi, angle.lo, __builtin_fabs(angle.hi) * kAtanSumError, 0};
}

// acos(u) for u in (1/2, 1): sqrt(2t) g(t), t = 1 - u exact, the root in two parts beside
// the factor g from kAcosFactorIntervals (neither waits on the other); within 2^-65 of itself
// (g's fit 2^-66.3, its evaluation's roundings on terms below 2^-15.7 of it, the product's).
constexpr double kAcosUpperError = 0x1p-65;

template <typename Ops>
BN_MATH_INLINE Dd acos_upper(double u) {
  double t = 1 - u;
  Dd s = sqrt_parts<Ops>(t + t);
  double h;
  uint64_t i = interval_of<32, 16>(t, &h);
  Dd g = interval_sum<Ops, 7, false>(kAcosFactorIntervals[i], h, 0);
  Dd p = Ops::mul_exact(s.hi, g.hi);
  return {p.hi, Ops::mul_add(s.hi, g.lo, Ops::mul_add(s.lo, g.hi, p.lo))};
}

}  // namespace bn::math
