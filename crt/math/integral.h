// The pieces floor, ceil, trunc and round share: which bits of a double are its fraction.
#pragma once
#include "crt/math/bits.h"

namespace bn::math {

// How rounding to an integer sees x.
enum class IntegralCase {
  kNotFinite,   // return x + x (a NaN quieted, an infinity kept)
  kIntegral,    // |x| >= 2^52, or zero: x is its own integer part
  kBelowOne,    // 0 < |x| < 1
  kFraction,    // 1 <= |x| < 2^52: fraction_mask(x) selects the fraction bits
};

inline IntegralCase integral_case(double x) {
  int e = exponent_field(x) - kExponentBias;
  if (e == 1024) return IntegralCase::kNotFinite;
  if (e >= 52 || x == 0) return IntegralCase::kIntegral;
  return e < 0 ? IntegralCase::kBelowOne : IntegralCase::kFraction;
}

inline uint64_t fraction_mask(double x) { return kMantissaMask >> (exponent_field(x) - kExponentBias); }

}  // namespace bn::math
