/*
 * Answers special arguments first, then rounds the double-double logarithm once, in the final sum.
 */
#include "crt/math.h"
#include "crt/math/kernels.h"

using namespace bn::math;

double bn_log(double x) {
  double special;
  if (log_special_case(x, &special)) return special;
  Dd r = log_dd(x);
  return r.hi + r.lo;
}
