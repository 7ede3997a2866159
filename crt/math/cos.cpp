#include "crt/math.h"
#include "crt/math/kernels.h"

using namespace bn::math;

double bn_cos(double x) {
  double ax = abs_of(x);
  if (ax <= kPiOver2Hi / 2) {
    if (ax < 0x1p-27) return 1.0;  // cos(x) = 1 - x^2/2 + ...: within half an ulp of 1
    Dd c = cos_dd({x, 0});
    return c.hi + c.lo;
  }
  if (!is_finite(x)) return is_nan(x) ? x + x : domain_error();
  Dd r;
  int n = reduce_half_pi(x, &r);
  Dd c = n & 1 ? sin_dd(r) : cos_dd(r);
  double y = c.hi + c.lo;
  return (n + 1) & 2 ? -y : y;
}
