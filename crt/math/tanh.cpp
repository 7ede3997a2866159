#include "crt/math.h"
#include "crt/math/kernels.h"

using namespace bn::math;

double bn_tanh(double x) {
  double ax = abs_of(x);
  if (!(ax < 22)) {  // 1 - tanh(x) < 2e^-2x rounds away from x = 19.1 on
    if (is_nan(x)) return x + x;
    return with_sign(1.0, sign_bit(x));
  }
  if (ax < 0x1p-27) return x;  // tanh(x) = x - x^3/3 + ...: within half an ulp of x
  Dd t;
  if (ax < 0.5) {
    // sinh / sqrt(1 + sinh^2)
    Dd s = odd_taylor({ax, 0}, 1);
    t = dd_div(s, dd_sqrt(dd_add_d(dd_mul(s, s), 1)));
  } else {
    // 1 - 2/(e^2x + 1)
    Dd q = dd_div({2, 0}, dd_add_d(exp_moderate(2 * ax), 1));
    t = dd_add_d(dd_neg(q), 1);
  }
  return with_sign(t.hi + t.lo, sign_bit(x));
}
