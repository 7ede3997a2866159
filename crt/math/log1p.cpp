#include "crt/math.h"
#include "crt/math/kernels.h"

using namespace bn::math;

double bn_log1p(double x) {
  if (is_nan(x)) return x + x;
  if (x == -1) return range_infinity(true);
  if (x < -1) return domain_error();
  if (is_inf(x)) return x;
  if (abs_of(x) < 0x1p-54) return x;  // x - x^2/2 rounds to x
  Dd l = log_of_dd(two_sum(1, x));  // 1 + x exactly, in two parts
  return l.hi + l.lo;
}
