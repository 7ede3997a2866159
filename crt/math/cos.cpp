#include "crt/math.h"
#include "crt/math/kernels.h"

using namespace bn::math;

double bn_cos(double x) {
  double ax = abs_of(x);
  if (ax < 0x1p-27) return 1.0;  // cos(x) = 1 - x^2/2 + ...: within half an ulp of 1
  if (!is_finite(x)) return is_nan(x) ? x + x : domain_error();
  Dd r = {x, 0};
  int n = ax <= kPiOver2Hi / 2 ? 0 : reduce_half_pi(x, &r);
  Dd c = sin_of_quadrant(n + 1, r);  // cos(x) = sin(x + pi/2)
  return c.hi + c.lo;
}
