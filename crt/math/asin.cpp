#include "crt/math.h"
#include "crt/math/kernels.h"

using namespace bn::math;

double bn_asin(double x) {
  double ax = abs_of(x);
  if (!(ax <= 1)) return is_nan(x) ? x + x : domain_error();
  if (ax < 0x1p-26) return x;  // asin(x) = x + x^3/6 + ...: within half an ulp of x
  // asin(x) = atan(x / sqrt(1 - x^2))
  Dd a = atan_ratio({ax, 0}, sqrt_one_minus_square(ax));
  return with_sign(a.hi + a.lo, sign_bit(x));
}
