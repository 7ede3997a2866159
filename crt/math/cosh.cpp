#include "crt/math.h"
#include "crt/math/kernels.h"

using namespace bn::math;

double bn_cosh(double x) {
  double ax = abs_of(x);
  if (!(ax < 711)) {  // cosh overflows from 710.48 on
    if (!is_finite(x)) return ax + ax;
    return range_infinity(false);
  }
  if (ax < 0x1p-27) return 1.0;  // cosh(x) = 1 + x^2/2 + ...: within half an ulp of 1
  if (ax < 26) {
    Dd e = exp_moderate(ax);
    Dd s = dd_add(e, dd_div({1, 0}, e));
    return 0.5 * (s.hi + s.lo);
  }
  ScaledDd p = exp_dd(ax, 0);  // e^-x is below 2^-75 of e^x
  return scale_round(p.v, p.e - 1);
}
