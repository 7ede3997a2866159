#include "crt/math.h"
#include "crt/math/integral.h"

using namespace bn::math;

double bn_ceil(double x) {
  switch (integral_case(x)) {
    case IntegralCase::kNotFinite: return x + x;
    case IntegralCase::kIntegral: return x;
    case IntegralCase::kBelowOne: return sign_bit(x) ? -0.0 : 1.0;
    case IntegralCase::kFraction: break;
  }
  uint64_t b = bits_of(x), mask = fraction_mask(x);
  if (!sign_bit(x)) b += mask;  // a positive number with a fraction rounds its magnitude up
  return from_bits(b & ~mask);
}
