// The cores the math functions share. Each works on a reduced argument in double-double and
// answers double-double, with a relative error near 2^-64, so that the function around it
// rounds once.
#pragma once
#include <stdint.h>

#include "crt/math/dd.h"

namespace bn::math {

// pi/2 as hi + lo (double-double) and as three doubles for the reduction.
constexpr double kPiOver2Hi = 0x1.921fb54442d18p+0;
constexpr double kPiOver2Lo = 0x1.1a62633145c07p-54;
constexpr double kPiOver2Third = -0x1.f1976b7ed8fbcp-110;
constexpr double kPiHi = 0x1.921fb54442d18p+1;
constexpr double kPiLo = 0x1.1a62633145c07p-53;
// ln 2 with 42 significant bits (e * kLn2Hi42 is exact for |e| < 2^11) and the rest.
constexpr double kLn2Hi42 = 0x1.62e42fefa3800p-1;
constexpr double kLn2Lo42 = 0x1.ef35793c76730p-45;
constexpr double kLn2Hi = 0x1.62e42fefa39efp-1;
constexpr double kLn2Lo = 0x1.abc9e3b39803fp-56;

// Adding then subtracting 1.5 * 2^52 rounds a double below 2^51 to an integer.
constexpr double kRoundShift = 0x1.8p52;
inline double round_to_integer(double x) { return (x + kRoundShift) - kRoundShift; }

// v * 2^e with v.hi in [0.5, 4): how the exponential cores answer.
struct ScaledDd {
  Dd v;
  int e;
};

// exp(hi + lo) for |hi| < 1100, |lo| <= 2^-50 |hi|; v.hi lies in [0.98, 2).
ScaledDd exp_dd(double hi, double lo);
// exp(k ln2/32 + r) for |r| <= ln2/64 (a little more is fine).
ScaledDd exp_reduced(int k, Dd r);
// exp(x) as one double-double, for |x| < 64.
Dd exp_moderate(double x);
// The arguments exp and exp2 answer without the core: NaN, the infinities, |x| >= limit
// (beyond which the result surely overflows or underflows) and |x| < 2^-54 (the result
// within half an ulp of 1). True when x is one, with the result in *result.
inline bool exp_special_case(double x, double limit, double* result) {
  double ax = abs_of(x);
  if (ax < 0x1p-54) {
    *result = 1.0 + x;
    return true;
  }
  if (ax < limit) return false;
  if (is_nan(x)) *result = x + x;
  else if (is_inf(x)) *result = x > 0 ? x : 0.0;
  else *result = x > 0 ? range_infinity(false) : range_zero(false);
  return true;
}

// RN((v.hi + v.lo) * 2^e) for |v.hi| in [0.5, 4): rounded once also when the result is
// subnormal; an infinity on overflow and a zero on underflow, both with BN_ERANGE.
double scale_round(Dd v, int e);

// log(x) = e ln2 + logm for finite x > 0, with |logm| <= ln(2)/2.
struct LogDd {
  int e;
  Dd logm;
};
LogDd log_parts(double x);
Dd log_dd(double x);  // log(x), the two parts summed
// log(w.hi + w.lo) for w.hi > 0 normal, |w.lo| <= ulp(w.hi): log(w.hi) + w.lo/w.hi, the next
// term below 2^-106 of it.
inline Dd log_of_dd(Dd w) { return dd_add_d(log_dd(w.hi), w.lo / w.hi); }
// The arguments every logarithm answers alike: NaN, the pole at either zero, negatives (a
// domain error) and +inf. True when x is one, with the result in *result.
inline bool log_special_case(double x, double* result) {
  if (x > 0 && x < infinity()) return false;
  if (is_nan(x)) *result = x + x;
  else if (x == 0) *result = range_infinity(true);
  else if (x < 0) *result = domain_error();
  else *result = x;
  return true;
}

// x = n pi/2 + r with |r| <= pi/4 (a hair more), for finite |x| > pi/4; returns n mod 4.
int reduce_half_pi(double x, Dd* r);
// The two ways reduce_half_pi takes, for 0 < ax < 2^30 and for any finite ax >= 2^-10: the
// tests compare them.
int reduce_half_pi_medium(double ax, Dd* r);
int reduce_half_pi_huge(double ax, Dd* r);

// sin and cos of |r| <= pi/4 + 2^-20, and sin(r + n pi/2) from them.
Dd sin_dd(Dd r);
Dd cos_dd(Dd r);
inline Dd sin_of_quadrant(int n, Dd r) {
  Dd s = n & 1 ? cos_dd(r) : sin_dd(r);
  return n & 2 ? dd_neg(s) : s;
}
// r + sigma r^3/3! + r^5/5! + sigma r^7/7! + ...: sin(r) for sigma = -1, sinh(r) for +1;
// |r| <= pi/4 + 2^-20.
Dd odd_taylor(Dd r, double sigma);

// atan(y / x) in [0, pi/2] for y, x >= 0, not both zero, each zero or in [2^-70, 2^3].
Dd atan_ratio(Dd y, Dd x);
// pi - a, for a in [0, pi].
inline Dd pi_minus(Dd a) {
  Dd s = two_sum(kPiHi, -a.hi);
  return fast_two_sum(s.hi, s.lo + (kPiLo - a.lo));
}
// sqrt(1 - x^2) for |x| <= 1, exact to double-double: the cosine of asin(x).
Dd sqrt_one_minus_square(double x);

// The constant tables, for the tests that check them against a multiple-precision library.
// Each pair is hi = RN(v), lo = RN(v - hi).
extern const double kLogTable[47][2];    // log(i/64), i = 45..91
extern const double kAtanTable[16][2];   // atan(i/16), i = 1..16
extern const uint64_t kTwoOverPiBits[21];  // 2/pi in binary, one zero word before the point

}  // namespace bn::math
