#include "crt/math.h"
#include "crt/math/kernels.h"

using namespace bn::math;

namespace {

// Below it e^x - 1 comes from its series: the core's error near 2^-64 of e^x would be too much
// of e^x - 1 near zero.
constexpr double kSeriesLimit = 0.35;

}  // namespace

double bn_expm1(double x) {
  if (is_nan(x)) return x + x;
  if (x > 40) return bn_exp(x);  // e^x - 1 rounds as e^x does; bn_exp reports an overflow
  if (x < -40) return -1.0;      // e^x below 2^-57: the sum rounds to -1 (x = -inf too)
  double ax = abs_of(x);
  if (ax < 0x1p-54) return x;  // x + x^2/2 rounds to x
  Dd r;
  if (ax < kSeriesLimit) {
    // x + x^2/2 in double-double, then x^3 (1/3! + x/4! + ... + x^14/17!); the next term is
    // below 2^-72 of x.
    Dd sq = two_prod(x, x);
    double tail = 1.0 / 355687428096000;  // 1/17!
    double factorial = 355687428096000;
    for (int n = 17; n > 3; n--) {
      factorial /= n;  // exact: 16!, 15!, ... are doubles
      tail = tail * x + 1 / factorial;
    }
    r = fast_two_sum(x, 0.5 * sq.hi);
    r.lo += 0.5 * sq.lo + sq.hi * x * tail;
  } else {
    ScaledDd p = exp_dd(x, 0);
    double s = pow2(p.e);
    r = dd_add_d({p.v.hi * s, p.v.lo * s}, -1.0);
  }
  return r.hi + r.lo;
}
