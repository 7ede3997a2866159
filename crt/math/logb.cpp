#include "crt/math.h"
#include "crt/math/bits.h"

using namespace bn::math;

double bn_logb(double x) {
  if (is_nan(x)) return x + x;
  if (is_inf(x)) return abs_of(x);
  if (x == 0) return -infinity();  // no error reported, as the C library's
  return exponent_of(x);
}

int bn_ilogb(double x) {
  if (x == 0 || is_nan(x)) {
    bn_errno = BN_EDOM;
    return x == 0 ? BN_FP_ILOGB0 : BN_FP_ILOGBNAN;
  }
  if (is_inf(x)) {
    bn_errno = BN_EDOM;
    return __INT_MAX__;
  }
  return exponent_of(x);
}
