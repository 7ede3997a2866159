#include "crt/math.h"
#include "crt/math/kernels.h"

using namespace bn::math;

double bn_sin(double x) {
  double ax = abs_of(x);
  if (ax < 0x1p-26) return x;  // sin(x) = x - x^3/6 + ...: within half an ulp of x
  if (!is_finite(x)) return is_nan(x) ? x + x : domain_error();
  Dd r = {x, 0};
  int n = ax <= kPiOver2Hi / 2 ? 0 : reduce_half_pi(x, &r);
  Dd s = sin_of_quadrant(n, r);
  return s.hi + s.lo;
}
