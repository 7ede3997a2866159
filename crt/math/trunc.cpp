/*
 * Drops the fraction by clearing its bits in place, so -2.75 becomes -2 with the sign bit
 * untouched.
 */
#include "crt/math.h"
#include "crt/math/integral.h"

using namespace bn::math;

double bn_trunc(double x) {
  switch (integral_case(x)) {
    case IntegralCase::kNotFinite: return x + x;
    case IntegralCase::kIntegral: return x;
    case IntegralCase::kBelowOne: return with_sign(0.0, sign_bit(x));
    case IntegralCase::kFraction: break;
  }
  return from_bits(bits_of(x) & ~fraction_mask(x));
}
