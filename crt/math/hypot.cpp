#include "crt/math.h"
#include "crt/math/fast.h"
#include "crt/math/kernels.h"

using namespace bn::math;

namespace bn::math {

double hypot_accurate(double x, double y) {
  double ax = abs_of(x), ay = abs_of(y);
  if (is_inf(ax) || is_inf(ay)) return infinity();  // even when the other is a NaN
  if (is_nan(ax) || is_nan(ay)) return x + y;
  if (ax < ay) {
    double t = ax;
    ax = ay;
    ay = t;
  }
  if (ay == 0) return ax;
  int e = exponent_of(ax);
  if (e - exponent_of(ay) > 60) return ax;  // sqrt(x^2 + y^2) = |x| (1 + y^2/2x^2 ...) rounds to |x|
  // Scaled so the larger lies in [1, 2): the squares neither overflow nor underflow, and the
  // sum of the exact squares has its root in double-double.
  double sx = mul_pow2(ax, -e), sy = mul_pow2(ay, -e);
  Dd r = dd_sqrt(dd_add(two_prod(sx, sx), two_prod(sy, sy)));
  return scale_round(r, e);
}

}  // namespace bn::math

namespace {

// The larger from 2^-480 to 2^500: the squares do not overflow, and the smaller's, where it
// underflows, loses at most 2^-1074, below 2^-114 of the sum.
constexpr double kHypotSmallest = 0x1p-480;
constexpr double kHypotLargest = 0x1p500;
// S = x^2 + y^2 in two parts within 2^-104 of itself; sqrt(S) = r + rl with rl = (S - r^2)/(2r)
// (the remainder exact), within 2^-100 of itself, relative, all told.
constexpr double kHypotError = 0x1p-100;

// sqrt(x^2 + y^2) from the exact squares, r = RN(sqrt(S.hi)) and the remainder; 1/(2 S.hi),
// beside the root, stands in for 1/(2r) as r/(2 S.hi).
template <typename Ops>
BN_MATH_INLINE double hypot_form(double x, double y) {
  double ax = __builtin_fabs(x), ay = __builtin_fabs(y);
  double a = ax < ay ? ay : ax, b = ax < ay ? ax : ay;  // a >= b
  Dd p = Ops::mul_exact(a, a), q = Ops::mul_exact(b, b);
  Dd s = fast_two_sum(p.hi, q.hi);
  double sl = (s.lo + p.lo) + q.lo;
  double half_inv = 0.5 / s.hi;
  double r = sqrt_sd(s.hi);
  double rl = (remainder_of<Ops>(s.hi, r, r) + sl) * (r * half_inv);
  double h;
  bool inside = bits_within(bits_of(a), bits_of(kHypotSmallest), bits_of(kHypotLargest));
  if (__builtin_expect(inside & ends_agree(r, rl, r * kHypotError, &h), 1)) return h;
  return hypot_accurate(x, y);
}

double hypot_plain(double x, double y) { return hypot_form<PlainOps>(x, y); }
BN_FMA_FORM double hypot_fma(double x, double y) { return hypot_form<FmaOps>(x, y); }

bn::png::Choice<BinaryForm> gHypotChoice;

}  // namespace

const Variant<BinaryForm> bn::math::kHypotForms[2] = {{"fma", bn::png::kCpuFma, hypot_fma}, {"plain", 0, hypot_plain}};

double bn_hypot(double x, double y) { return bn::png::choose(gHypotChoice, kHypotForms)(x, y); }
