#include "crt/math.h"
#include "crt/math/gamma_kernel.h"

using namespace bn::math;

int bn_signgam = 1;

namespace {

// x - trunc(x) == 0: a pole of Gamma when x <= 0.
bool is_integer(double x) { return abs_of(x) >= 0x1p52 || bn_trunc(x) == x; }

}  // namespace

double bn_lgamma(double x) {
  bn_signgam = 1;
  if (is_nan(x)) return x + x;
  if (is_inf(x)) return abs_of(x);
  if (x <= 0 && is_integer(x)) {  // a pole; Gamma(-0) = -inf
    if (x == 0 && sign_bit(x)) bn_signgam = -1;
    return range_infinity(false);
  }
  double ax = abs_of(x);
  if (ax < 0x1p-54) {
    // Gamma(x) = 1/x - gamma + ...: log|x| with the sign of x
    if (sign_bit(x)) bn_signgam = -1;
    Dd l = log_dd(ax);
    return -(l.hi + l.lo);
  }
  if (x >= 0x1p1000) {
    // x (log x - 1) and less: an overflow soon after
    double r = x * (bn_log(x) - 1);
    return is_inf(r) ? range_infinity(false) : r;
  }
  bool negative;
  Dd l = log_gamma_dd(x, &negative);
  if (negative) bn_signgam = -1;
  return l.hi + l.lo;
}
