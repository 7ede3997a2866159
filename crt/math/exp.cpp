#include "crt/math.h"
#include "crt/math/kernels.h"

using namespace bn::math;

double bn_exp(double x) {
  // Beyond 746 in magnitude the result is surely an infinity or zero; the core rounds the
  // rest, the edges of overflow and underflow (709.78 and -745.13) included.
  if (!(abs_of(x) < 746)) {
    if (is_nan(x)) return x + x;
    if (is_inf(x)) return x > 0 ? x : 0.0;
    return x > 0 ? range_infinity(false) : range_zero(false);
  }
  if (abs_of(x) < 0x1p-54) return 1.0 + x;  // exp(x) = 1 + x + ...: within half an ulp of 1
  ScaledDd p = exp_dd(x, 0);
  return scale_round(p.v, p.e);
}
