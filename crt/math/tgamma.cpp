#include "crt/math.h"
#include "crt/math/gamma_kernel.h"

using namespace bn::math;

namespace {

constexpr double kOverflowFrom = 171.625;   // Gamma(171.62...) = DBL_MAX
constexpr double kUnderflowBelow = -190;    // |Gamma(x)| below 2^-1100: a zero

}  // namespace

double bn_tgamma(double x) {
  if (is_nan(x)) return x + x;
  if (x == 0) return range_infinity(sign_bit(x));
  if (is_inf(x)) return x > 0 ? x : domain_error();
  if (x < 0 && (abs_of(x) >= 0x1p52 || bn_trunc(x) == x)) return domain_error();
  if (x >= kOverflowFrom) return range_infinity(false);
  if (abs_of(x) < 0x1p-54) {
    double r = 1 / x;  // 1/x - gamma rounds as 1/x
    if (is_inf(r)) bn_errno = BN_ERANGE;
    return r;
  }
  bool negative = false;
  if (x < kUnderflowBelow) {
    negative = static_cast<int64_t>(abs_of(x)) % 2 == 0;  // (-1)^n on (-n, -n + 1)
    return range_zero(negative);
  }
  Dd l = log_gamma_dd(x, &negative);
  ScaledDd p = exp_dd(l.hi, l.lo);
  double r = scale_round(p.v, p.e);
  return negative ? -r : r;
}
