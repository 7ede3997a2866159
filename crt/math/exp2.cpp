#include "crt/math.h"
#include "crt/math/kernels.h"

using namespace bn::math;

double bn_exp2(double x) {
  // Beyond 1076 in magnitude the result is surely an infinity or zero.
  if (!(abs_of(x) < 1076)) {
    if (is_nan(x)) return x + x;
    if (is_inf(x)) return x > 0 ? x : 0.0;
    return x > 0 ? range_infinity(false) : range_zero(false);
  }
  if (abs_of(x) < 0x1p-54) return 1.0 + x;  // 2^x = 1 + x ln2 + ...: within half an ulp of 1
  // x = k/32 + f exactly (|f| <= 1/64), then f ln2 in double-double.
  double kd = round_to_integer(x * 32);
  double f = x - kd * (1.0 / 32);
  Dd r = two_prod(f, kLn2Hi);
  r = fast_two_sum(r.hi, r.lo + f * kLn2Lo);
  ScaledDd p = exp_reduced(static_cast<int>(kd), r);
  return scale_round(p.v, p.e);
}
