#include "crt/math.h"
#include "crt/math/kernels.h"

using namespace bn::math;

namespace {

constexpr double kLogLimit = 0x1p28;  // as acosh's: log(2|x|) from here

}  // namespace

double bn_asinh(double x) {
  double ax = abs_of(x);
  if (!is_finite(x)) return x + x;
  if (ax < 0x1p-26) return x;  // x - x^3/6 rounds to x
  Dd a;
  if (ax >= kLogLimit) {
    a = dd_add(log_dd(ax), {kLn2Hi, kLn2Lo});
  } else {
    // log(|x| + sqrt(x^2 + 1)), x^2 + 1 exact in two parts
    Dd p = two_prod(ax, ax);
    Dd u = two_sum(1, p.hi);
    u = fast_two_sum(u.hi, u.lo + p.lo);
    a = log_of_dd(dd_add_d(dd_sqrt(u), ax));
  }
  return with_sign(a.hi + a.lo, sign_bit(x));
}
