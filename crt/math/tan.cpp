#include "crt/math.h"
#include "crt/math/kernels.h"

using namespace bn::math;

double bn_tan(double x) {
  double ax = abs_of(x);
  Dd r = {x, 0};
  int n = 0;
  if (ax <= kPiOver2Hi / 2) {
    if (ax < 0x1p-27) return x;  // tan(x) = x + x^3/3 + ...: within half an ulp of x
  } else {
    if (!is_finite(x)) return is_nan(x) ? x + x : domain_error();
    n = reduce_half_pi(x, &r);
  }
  // tan(r), or -1/tan(r) = -cos(r)/sin(r) in the odd quadrants
  Dd s = sin_dd(r), c = cos_dd(r);
  Dd t = n & 1 ? dd_neg(dd_div(c, s)) : dd_div(s, c);
  return t.hi + t.lo;
}
