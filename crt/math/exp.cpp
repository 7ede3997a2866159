#include "crt/math.h"
#include "crt/math/kernels.h"

using namespace bn::math;

double bn_exp(double x) {
  // From 746 on the result is surely an infinity or zero; the core rounds the rest, the
  // edges of overflow and underflow (709.78 and -745.13) included.
  double special;
  if (exp_special_case(x, 746, &special)) return special;
  ScaledDd p = exp_dd(x, 0);
  return scale_round(p.v, p.e);
}
