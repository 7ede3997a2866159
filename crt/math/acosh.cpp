#include "crt/math.h"
#include "crt/math/kernels.h"

using namespace bn::math;

namespace {

// From here on acosh(x) = log(2x) - 1/(4x^2) ...: log(x) + ln2 rounds alike.
constexpr double kLogLimit = 0x1p28;

}  // namespace

double bn_acosh(double x) {
  if (is_nan(x)) return x + x;
  if (x < 1) return domain_error();
  if (x == 1) return 0.0;
  if (is_inf(x)) return x;
  Dd a;
  if (x >= kLogLimit) {
    a = dd_add(log_dd(x), {kLn2Hi, kLn2Lo});
  } else {
    // log(x + sqrt(x^2 - 1)) with x^2 - 1 exact in two parts (x^2's high part minus 1 is exact)
    Dd p = two_prod(x, x);
    Dd u = fast_two_sum(p.hi - 1, p.lo);
    a = log_of_dd(dd_add_d(dd_sqrt(u), x));
  }
  return a.hi + a.lo;
}
