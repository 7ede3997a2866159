// The error function's cores, in double-double: erf from its Taylor series for |x| < 2, and
// erfc from its continued fraction for x >= 2, e^(-x^2)/sqrt(pi) times
// 1/(x + (1/2)/(x + 1/(x + (3/2)/(x + ...)))), evaluated from the bottom.
#pragma once
#include "crt/math/kernels.h"

namespace bn::math {

constexpr Dd kTwoOverSqrtPi = {0x1.20dd750429b6dp+0, 0x1.1ae3a914fed80p-56};
constexpr Dd kOneOverSqrtPi = {0x1.20dd750429b6dp-1, 0x1.1ae3a914fed80p-57};
// Where each core takes over, and where erfc(x) is below half the smallest subnormal.
constexpr double kErfcFractionFrom = 2;
constexpr double kErfcZeroFrom = 28;

// erf(x) for 2^-500 <= |x| < 2: (2/sqrt(pi)) sum (-1)^n x^(2n+1) / (n! (2n+1)), until a term
// is below 2^-110 of the sum (at most 60 terms; the largest, near n = 4, is 2^2 of the sum).
inline Dd erf_series(double x) {
  Dd x2 = two_prod(x, x);
  Dd power = {x, 0};  // (-1)^n x^(2n+1) / n!
  Dd sum = power;
  for (int n = 1; n < 80; n++) {
    power = dd_div(dd_neg(dd_mul(power, x2)), {static_cast<double>(n), 0});
    Dd term = dd_div(power, {static_cast<double>(2 * n + 1), 0});
    sum = dd_add(sum, term);
    if (abs_of(term.hi) < abs_of(sum.hi) * 0x1p-110) break;
  }
  return dd_mul(sum, kTwoOverSqrtPi);
}

// erfc(x) for 2 <= x < 28 as v 2^e. The fraction's depth falls with x: 20 + 1200/x^2 levels
// leave its error below 2^-100 from x = 2 on.
inline ScaledDd erfc_fraction(double x) {
  int depth = 20 + static_cast<int>(1200 / (x * x));
  Dd f = {x, 0};
  for (int k = depth; k >= 1; k--) f = dd_add_d(dd_div({0.5 * k, 0}, f), x);
  Dd sq = two_prod(x, x);
  ScaledDd p = exp_dd(-sq.hi, -sq.lo);
  Dd v = dd_div(dd_mul(p.v, kOneOverSqrtPi), f);
  int k = exponent_of(v.hi);  // into [1, 2), as scale_round takes it
  double s = pow2(-k);
  return {{v.hi * s, v.lo * s}, p.e + k};
}

// erfc(x) for 2 <= x < 28 as one double-double (no underflow below x = 26).
inline Dd erfc_fraction_value(double x) {
  ScaledDd p = erfc_fraction(x);
  double s = pow2(p.e);
  return {p.v.hi * s, p.v.lo * s};
}

}  // namespace bn::math
