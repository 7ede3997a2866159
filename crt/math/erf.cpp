#include "crt/math.h"
#include "crt/math/erf_kernel.h"

using namespace bn::math;

namespace {

constexpr double kErfOneFrom = 6;  // 1 - erf(6) is below 2^-55: erf rounds to 1

}  // namespace

double bn_erf(double x) {
  if (is_nan(x)) return x + x;
  double ax = abs_of(x);
  bool negative = sign_bit(x);
  if (ax >= kErfOneFrom) return negative ? -1.0 : 1.0;
  if (ax < 0x1p-500) {
    if (x == 0) return x;
    // 2x/sqrt(pi), the x^3 term far below: scaled so that a subnormal result rounds once
    int e = exponent_of(ax);
    return with_sign(scale_round(dd_mul_d(kTwoOverSqrtPi, mul_pow2(ax, -e)), e), negative);
  }
  Dd r = ax < kErfcFractionFrom ? erf_series(ax) : dd_add_d(dd_neg(erfc_fraction_value(ax)), 1);
  return with_sign(r.hi + r.lo, negative);
}

double bn_erfc(double x) {
  if (is_nan(x)) return x + x;
  if (x >= kErfcZeroFrom) return is_inf(x) ? 0.0 : range_zero(false);
  if (x <= -kErfOneFrom) return 2.0;
  if (x >= kErfcFractionFrom) {
    ScaledDd p = erfc_fraction(x);
    return scale_round(p.v, p.e);
  }
  Dd r;
  if (x > -kErfcFractionFrom) {
    r = abs_of(x) < 0x1p-500 ? Dd{1, 0} : dd_add_d(dd_neg(erf_series(x)), 1);
  } else {
    r = dd_add_d(dd_neg(erfc_fraction_value(-x)), 2);
  }
  return r.hi + r.lo;
}
