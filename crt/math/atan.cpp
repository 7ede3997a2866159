#include "crt/math.h"
#include "crt/math/kernels.h"

using namespace bn::math;

double bn_atan(double x) {
  double ax = abs_of(x);
  if (!(ax <= 0x1p60)) {
    // pi/2 - 1/x rounds to pi/2 from here on
    return is_nan(x) ? x + x : with_sign(kPiOver2Hi, sign_bit(x));
  }
  if (ax < 0x1p-27) return x;  // atan(x) = x - x^3/3 + ...: within half an ulp of x
  Dd a = atan_ratio({ax, 0}, {1, 0});
  return with_sign(a.hi + a.lo, sign_bit(x));
}
