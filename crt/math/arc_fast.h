// The inverse trigonometric functions' fast forms: polynomials by interval, atan(i/32 + h) from
// kAtanIntervals for an argument in [0, 1] (atan, and atan2 of the smaller over the larger),
// asin(i/64 + h) from kAsinIntervals for one in [0, 1/2] and asin(1 - c_t + h) from
// kAsinUpperIntervals for one in (1/2, 31/32] (asin and acos), and above 31/32 acos(1 - t) =
// sqrt(2t) g(t). Each result is base + k f: a multiple of pi/2 and a small factor.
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

// a0_lo + a1_lo h + h^2 (a2 + a3 h + ...): a row's sum less a0_hi + a1_hi h, for the forms that
// add those two parts their own way (acos, to pi/2).
template <typename Ops, int kDegree>
BN_MATH_INLINE double interval_rest(const double* a, double h) {
  double h2 = h * h;
  return Ops::mul_add(h2, interval_tail<Ops, kDegree>(a, h, h2), Ops::mul_add(a[3], h, a[1]));
}

// The row for u in [0, last/n] (a hair more) and h = u - i/n, exact: adding 1.5 2^52/n rounds
// u to a multiple of 1/n, which the low bits then hold. Any other u (a NaN the forms' range
// checks refuse later) still gives a row of the table; kInRange: the caller's branch has
// already kept u within [0, last/n], no clamp needed.
template <int n, uint64_t last, bool kInRange = false>
BN_MATH_INLINE uint64_t interval_of(double u, double* h) {
  constexpr double shift = kRoundShift / n;
  double shifted = u + shift;
  *h = u - (shifted - shift);
  if constexpr (kInRange) {
    // shift's low 32 bits are zero: shifted's are i (a 32-bit move, no subtraction)
    static_assert((__builtin_bit_cast(uint64_t, shift) & 0xffffffffu) == 0 && last < 0xffffffffu, "the shift's low bits");
    return static_cast<uint32_t>(bits_of(shifted));
  }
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

// asin(u) for u in [0, 1/2], which the forms' branch ensures: the row and h = u - i/64.
BN_MATH_INLINE const double* asin_half_row(double u, double* h) { return kAsinIntervals[interval_of<64, 32, true>(u, h)]; }

template <typename Ops>
BN_MATH_INLINE Dd asin_half(double u) {
  double h;
  const double* a = asin_half_row(u, &h);
  return interval_sum<Ops, 8, false>(a, h, 0);
}

// asin(u) for u in (1/2, 31/32] as hi + lo + tail: hi + lo = a0 + a1_hi h in two parts, ready
// early (Ops::mul_add_split: |a1 h| <= |a0|/2), tail the rest in Estrin's order with its largest
// term, h^2 (a2 + a3 h), summed on its own, so that four fused steps follow h. The row is the
// interval of t = 1 - u (exact) by t's bits: 16 to each binade of t from 2^-5 to 1/2, c_t its
// centre, which t's bits give too: h = u - (1 - c_t) = c_t - t is exact (Sterbenz) and does not
// wait on the table. The forms' branches keep u within (1/2, 31/32]: the row is one of 64.
constexpr double kAsinTableLimit = 31.0 / 32;
constexpr uint64_t kAsinRowBits = 48;  // the exponent and four mantissa bits of t pick the row

// The relative error of asin_upper_table: the fit (2^-66.1) and four roundings of 2^-53 (h^2,
// a2 + a3 h, the two sums after it) on h^2 (a2 + a3 h), at most 2^-13.44 of asin (row 48, the
// widest intervals nearest the singularity); the rest is below 2^-100.
constexpr double kAsinUpperSumError = 0x1.1p-64;

BN_MATH_INLINE const double* asin_upper_row(double u, double* h) {
  double t = 1 - u;
  uint64_t half = uint64_t{1} << (kAsinRowBits - 1);
  double centre_t = from_bits((bits_of(t) | half) & ~(half - 1));
  *h = centre_t - t;
  return kAsinUpperIntervals[(bits_of(t) - bits_of(0x1p-5)) >> kAsinRowBits];
}

// a0_lo + a1_lo h + h^2 (a2 + ...) of a kAsinUpperIntervals row.
template <typename Ops>
BN_MATH_INLINE double asin_upper_rest(const double* a, double h) {
  double h2 = h * h, h4 = h2 * h2;
  double e0 = Ops::mul_add(h, a[5], a[4]), e1 = Ops::mul_add(h, a[7], a[6]);
  double e2 = Ops::mul_add(h, a[9], a[8]), e3 = Ops::mul_add(h, a[11], a[10]);
  double low = Ops::mul_add(h2, e0, Ops::mul_add(a[3], h, a[1]));
  double upper = Ops::mul_add(h4, e3, Ops::mul_add(h2, e2, e1));
  return Ops::mul_add(h4, upper, low);
}

struct AsinSum {
  double hi, lo, tail;
};

template <typename Ops>
BN_MATH_INLINE AsinSum asin_upper_table(double u) {
  double h;
  const double* a = asin_upper_row(u, &h);
  Dd p = Ops::mul_add_split(a[2], h, a[0]);
  return {p.hi, p.lo, asin_upper_rest<Ops>(a, h)};
}

// acos from a row of either asin table: pi/2 + k (a0 + a1 h) for k = 1 or -1 as hi + lo, pi/2
// + k a0_hi first (a fast two-sum of table values, off the path from h), then k a1_hi h added in
// two parts (Ops::mul_add_split: |a1 h| is at most half of acos at the centre, which the table
// script checks). The rest, times k, is the form's to add.
// The bounds of acos this way, up to 1/2: asin_half's bound relative to acos (pi/2 -+ asin is at
// least twice asin) with the roundings of the two parts, relative to hi. Up to 31/32:
// asin_upper_table's on asin (up to 5.3 times acos), taken from a0 (asin(|x|) <= a0 (1 +
// 2^-5)), and the 2^-103 of the last sums' roundings and of pi/2's two parts (acos is at least
// 1/4 there): a0 kAcosUpperTableError + kAcosSumsError.
constexpr double kAcosError = 0x1.2p-65;
constexpr double kAcosUpperTableError = 0x1.2p-64;
constexpr double kAcosSumsError = 0x1p-100;

template <typename Ops>
BN_MATH_INLINE Dd half_pi_plus(const double* a, double k, double h) {
  Dd base = fast_two_sum(kPiOver2Hi, k * a[0]);
  Dd p = Ops::mul_add_split(k * a[2], h, base.hi);
  return {p.hi, p.lo + (base.lo + kPiOver2Lo)};
}

// As ends_agree for the value hi + lo + k tail (k = 1 or -1): lo -+ err first (ready before
// tail), then k tail, then hi. The extra rounding, at most 2^-53 |lo -+ err| (2^-104 of hi), is
// within each bound's margin.
template <typename Ops>
BN_MATH_INLINE bool ends_agree_split(double hi, double lo, double k, double tail, double err, double* result) {
  double a = hi + Ops::mul_add(k, tail, lo - err), b = hi + Ops::mul_add(k, tail, lo + err);
  *result = a;
  return bits_of(a) == bits_of(b);
}

BN_MATH_INLINE bool ends_agree_split(double hi, double lo, double tail, double err, double* result) {
  double a = hi + (tail + (lo - err)), b = hi + (tail + (lo + err));
  *result = a;
  return bits_of(a) == bits_of(b);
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

// acos(u) for u in (31/32, 1): sqrt(2t) g(t), t = 1 - u exact, the root in two parts beside
// the factor g from kAcosFactorIntervals (neither waits on the other); within 2^-65 of itself
// (g's fit 2^-69.0, its evaluation's roundings on terms below 2^-15.7 of it, the product's).
constexpr double kAcosUpperError = 0x1p-65;

template <typename Ops>
BN_MATH_INLINE Dd acos_upper(double u) {
  double t = 1 - u;
  Dd s = sqrt_parts<Ops>(t + t);
  double h;
  uint64_t i = interval_of<32, 1>(t, &h);
  Dd g = interval_sum<Ops, 7, false>(kAcosFactorIntervals[i], h, 0);
  Dd p = Ops::mul_exact(s.hi, g.hi);
  return {p.hi, Ops::mul_add(s.hi, g.lo, Ops::mul_add(s.lo, g.hi, p.lo))};
}

}  // namespace bn::math
