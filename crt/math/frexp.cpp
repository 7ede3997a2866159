/*
 * Splits x into a fraction and a power of two: 8 gives 0.5 and exponent 4.
 */
#include "crt/math.h"
#include "crt/math/bits.h"

using namespace bn::math;

double bn_frexp(double x, int* exponent) {
  if (!is_finite(x) || x == 0) {
    *exponent = 0;
    return x + x;
  }
  int e = exponent_of(x) + 1;
  *exponent = e;
  return mul_pow2(x, -e);  // in [0.5, 1): exact
}
