#include "crt/math.h"
#include "crt/math/kernels.h"

using namespace bn::math;

double bn_atanh(double x) {
  double ax = abs_of(x);
  if (is_nan(x)) return x + x;
  if (ax > 1) return domain_error();
  if (ax == 1) return range_infinity(sign_bit(x));
  if (ax < 0x1p-27) return x;  // x + x^3/3 rounds to x
  // log((1 + |x|)/(1 - |x|)) / 2: both sums exact in two parts (1 - |x| by Sterbenz's lemma from 1/2 on)
  Dd q = dd_div(two_sum(1, ax), two_sum(1, -ax));
  Dd a = log_of_dd(q);
  return with_sign(0.5 * (a.hi + a.lo), sign_bit(x));
}
