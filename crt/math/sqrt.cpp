#include "crt/math.h"
#include "crt/math/bits.h"

using namespace bn::math;

double bn_sqrt(double x) {
  if (x < 0) return domain_error();  // -0 is its own root; a NaN goes through sqrtsd
  return sqrt_sd(x);
}
