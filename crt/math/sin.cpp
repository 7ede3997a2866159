#include "crt/math.h"
#include "crt/math/kernels.h"

using namespace bn::math;

double bn_sin(double x) {
  double ax = abs_of(x);
  if (ax <= kPiOver2Hi / 2) {
    if (ax < 0x1p-26) return x;  // sin(x) = x - x^3/6 + ...: within half an ulp of x
    Dd s = sin_dd({x, 0});
    return s.hi + s.lo;
  }
  if (!is_finite(x)) return is_nan(x) ? x + x : domain_error();
  Dd r;
  int n = reduce_half_pi(x, &r);
  Dd s = n & 1 ? cos_dd(r) : sin_dd(r);
  double y = s.hi + s.lo;
  return n & 2 ? -y : y;
}
