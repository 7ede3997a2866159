#include "crt/math.h"
#include "crt/math/kernels.h"

using namespace bn::math;

double bn_scalbn(double x, int n) {
  if (!is_finite(x) || x == 0) return x + x;
  // Beyond 2200 either way every finite nonzero x overflows or underflows; the clamp keeps
  // the sum below from overflowing an int.
  if (n > 2200) n = 2200;
  if (n < -2200) n = -2200;
  int e = exponent_of(x);
  return scale_round({mul_pow2(x, -e), 0}, e + n);
}

double bn_ldexp(double x, int n) { return bn_scalbn(x, n); }

double bn_scalbln(double x, long n) {
  // beyond 2200 either way the result is the same; the clamp fits it in an int
  if (n > 2200) n = 2200;
  if (n < -2200) n = -2200;
  return bn_scalbn(x, static_cast<int>(n));
}
