#include "crt/math.h"
#include "crt/math/bits.h"

using namespace bn::math;

double bn_rint(double x) {
  if (!(abs_of(x) < 0x1p52)) return is_nan(x) ? x + x : x;  // integral already
  // Adding 2^52 leaves no fraction bits, so the addition rounds to an integer in the current
  // rounding mode; the sign is the argument's (rint(-0.25) is -0).
  double y = sign_bit(x) ? (x - 0x1p52) + 0x1p52 : (x + 0x1p52) - 0x1p52;
  return with_sign(y, sign_bit(x));
}

double bn_nearbyint(double x) { return bn_rint(x); }  // no exception flags to keep apart
