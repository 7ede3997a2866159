#include "crt/math.h"
#include "crt/math/kernels.h"

using namespace bn::math;

double bn_acos(double x) {
  double ax = abs_of(x);
  if (!(ax <= 1)) return is_nan(x) ? x + x : domain_error();
  if (ax < 0x1p-57) return kPiOver2Hi;  // pi/2 - x rounds to pi/2
  // acos(|x|) = atan(sqrt(1 - x^2) / |x|); acos(x) = pi - acos(|x|) for x < 0
  Dd a = atan_ratio(sqrt_one_minus_square(ax), {ax, 0});
  if (sign_bit(x)) a = pi_minus(a);
  return a.hi + a.lo;
}
