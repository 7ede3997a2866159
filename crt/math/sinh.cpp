#include "crt/math.h"
#include "crt/math/hyperbolic_fast.h"

using namespace bn::math;

namespace bn::math {

double sinh_accurate(double x) {
  double ax = abs_of(x);
  bool negative = sign_bit(x);
  if (!(ax < 711)) {  // sinh overflows from 710.48 on
    if (!is_finite(x)) return x + x;
    return range_infinity(negative);
  }
  if (ax < 0x1p-26) return x;  // sinh(x) = x + x^3/6 + ...: within half an ulp of x
  double y;
  if (ax < 0.5) {
    Dd s = odd_taylor({ax, 0}, 1);
    y = s.hi + s.lo;
  } else if (ax < 26) {
    // (e^x - e^-x)/2; from x = 0.5 on the difference loses at most a bit
    Dd e = exp_moderate(ax);
    Dd d = dd_add(e, dd_neg(dd_div({1, 0}, e)));
    y = 0.5 * (d.hi + d.lo);
  } else {
    // e^-x is below 2^-75 of e^x; e^x/2 by its exponent, so that it overflows only where sinh does
    ScaledDd p = exp_dd(ax, 0);
    y = scale_round(p.v, p.e - 1);
  }
  return negative ? -y : y;
}

}  // namespace bn::math

namespace {

// As cosh's.
constexpr double kSinhFastLimit = 709;
// The series below 2^-4 (a predictable branch: the difference of the exponentials would lose
// up to 4 bits there), sinh_fast above.
template <typename Ops>
BN_MATH_INLINE double sinh_form(double x) {
  double ax = __builtin_fabs(x);
  double y;
  if (ax < kHyperbolicSeriesLimit) {
    Dd s = odd_series<Ops>(ax, kSinhPoly);
    if (__builtin_expect((ax >= 0x1p-26) & ends_agree(s.hi, s.lo, ax * kHyperbolicSeriesError, &y), 1))
      return __builtin_copysign(y, x);
    return sinh_accurate(x);
  }
  FastValue s = sinh_fast<Ops>(ax);
  if (__builtin_expect((ax <= kSinhFastLimit) & ends_agree(s.hi, s.lo, s.err, &y), 1))
    return __builtin_copysign(y * pow2(s.e), x);
  return sinh_accurate(x);
}

double sinh_plain(double x) { return sinh_form<PlainOps>(x); }
BN_FMA_FORM double sinh_fma(double x) { return sinh_form<FmaOps>(x); }

bn::png::Choice<UnaryForm> gSinhChoice;

}  // namespace

const Variant<UnaryForm> bn::math::kSinhForms[2] = {{"fma", bn::png::kCpuFma, sinh_fma}, {"plain", 0, sinh_plain}};

double bn_sinh(double x) { return bn::png::choose(gSinhChoice, kSinhForms)(x); }
