#include "crt/math.h"
#include "crt/math/kernels.h"

using namespace bn::math;

double bn_exp2(double x) {
  double special;
  if (exp_special_case(x, 1076, &special)) return special;
  // x = k/32 + f exactly (|f| <= 1/64), then f ln2 in double-double.
  double kd = round_to_integer(x * 32);
  double f = x - kd * (1.0 / 32);
  Dd r = two_prod(f, kLn2Hi);
  r = fast_two_sum(r.hi, r.lo + f * kLn2Lo);
  ScaledDd p = exp_reduced(static_cast<int>(kd), r);
  return scale_round(p.v, p.e);
}
