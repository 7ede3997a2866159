#include "crt/math.h"
#include "crt/math/bits.h"

using namespace bn::math;

double bn_fdim(double x, double y) {
  if (is_nan(x) || is_nan(y)) return x + y;
  if (!(x > y)) return 0.0;
  double d = x - y;
  if (is_inf(d) && is_finite(x) && is_finite(y)) bn_errno = BN_ERANGE;  // an overflow
  return d;
}
