#include "crt/math.h"
#include "crt/math/integral.h"

using namespace bn::math;

double bn_round(double x) {
  switch (integral_case(x)) {
    case IntegralCase::kNotFinite: return x + x;
    case IntegralCase::kIntegral: return x;
    case IntegralCase::kBelowOne: return with_sign(abs_of(x) >= 0.5 ? 1.0 : 0.0, sign_bit(x));
    case IntegralCase::kFraction: break;
  }
  uint64_t mask = fraction_mask(x);
  // adding half of the unit to the magnitude carries into the integer bits from .5 on
  return from_bits((bits_of(x) + (mask >> 1) + 1) & ~mask);
}
