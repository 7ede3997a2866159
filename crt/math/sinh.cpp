#include "crt/math.h"
#include "crt/math/kernels.h"

using namespace bn::math;

double bn_sinh(double x) {
  double ax = abs_of(x);
  bool negative = sign_bit(x);
  if (!(ax < 711)) {  // sinh overflows from 710.48 on
    if (!is_finite(x)) return x + x;
    return range_infinity(negative);
  }
  if (ax < 0x1p-26) return x;  // sinh(x) = x + x^3/6 + ...: within half an ulp of x
  double y;
  if (ax < 0.5) {
    Dd s = odd_taylor({ax, 0}, 1);
    y = s.hi + s.lo;
  } else if (ax < 26) {
    // (e^x - e^-x)/2; from x = 0.5 on the difference loses at most a bit
    Dd e = exp_moderate(ax);
    Dd d = dd_add(e, dd_neg(dd_div({1, 0}, e)));
    y = 0.5 * (d.hi + d.lo);
  } else {
    // e^-x is below 2^-75 of e^x; e^x/2 by its exponent, so that it overflows only where sinh does
    ScaledDd p = exp_dd(ax, 0);
    y = scale_round(p.v, p.e - 1);
  }
  return negative ? -y : y;
}
