#include "crt/math.h"
#include "crt/math/kernels.h"

using namespace bn::math;

double bn_hypot(double x, double y) {
  double ax = abs_of(x), ay = abs_of(y);
  if (is_inf(ax) || is_inf(ay)) return infinity();  // even when the other is a NaN
  if (is_nan(ax) || is_nan(ay)) return x + y;
  if (ax < ay) {
    double t = ax;
    ax = ay;
    ay = t;
  }
  if (ay == 0) return ax;
  int e = exponent_of(ax);
  if (e - exponent_of(ay) > 60) return ax;  // sqrt(x^2 + y^2) = |x| (1 + y^2/2x^2 ...) rounds to |x|
  // Scaled so the larger lies in [1, 2): the squares neither overflow nor underflow, and the
  // sum of the exact squares has its root in double-double.
  double sx = mul_pow2(ax, -e), sy = mul_pow2(ay, -e);
  Dd r = dd_sqrt(dd_add(two_prod(sx, sx), two_prod(sy, sy)));
  return scale_round(r, e);
}
