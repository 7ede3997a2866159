#include "crt/math.h"
#include "crt/math/bits.h"

using namespace bn::math;

double bn_modf(double x, double* integral) {
  if (is_nan(x)) return *integral = x + x;
  double t = bn_trunc(x);
  *integral = t;
  // x - t is exact; its sign is the argument's, also when it is zero (modf(-3) is -0)
  return with_sign(is_inf(x) ? 0.0 : x - t, sign_bit(x));
}
