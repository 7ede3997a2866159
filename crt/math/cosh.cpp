#include "crt/math.h"
#include "crt/math/hyperbolic_fast.h"

using namespace bn::math;

namespace bn::math {

double cosh_accurate(double x) {
  double ax = abs_of(x);
  if (!(ax < 711)) {  // cosh overflows from 710.48 on
    if (!is_finite(x)) return ax + ax;
    return range_infinity(false);
  }
  if (ax < 0x1p-27) return 1.0;  // cosh(x) = 1 + x^2/2 + ...: within half an ulp of 1
  if (ax < 26) {
    Dd e = exp_moderate(ax);
    Dd s = dd_add(e, dd_div({1, 0}, e));
    return 0.5 * (s.hi + s.lo);
  }
  ScaledDd p = exp_dd(ax, 0);  // e^-x is below 2^-75 of e^x
  return scale_round(p.v, p.e - 1);
}

}  // namespace bn::math

namespace {

// Up to it (e^x 2^-1022 at most) the result's scaling is exact; beyond, cosh_accurate rounds
// the edge of overflow.
constexpr double kCoshFastLimit = 709;
template <typename Ops>
BN_MATH_INLINE double cosh_form(double x) {
  double ax = __builtin_fabs(x);
  FastValue c = cosh_fast<Ops>(ax);
  double y;
  bool inside = bits_within(bits_of(ax), bits_of(0x1p-27), bits_of(kCoshFastLimit));
  if (__builtin_expect(inside & ends_agree(c.hi, c.lo, c.err, &y), 1)) return y * pow2(c.e);
  return cosh_accurate(x);
}

double cosh_plain(double x) { return cosh_form<PlainOps>(x); }
BN_FMA_FORM double cosh_fma(double x) { return cosh_form<FmaOps>(x); }

bn::png::Choice<UnaryForm> gCoshChoice;

}  // namespace

const Variant<UnaryForm> bn::math::kCoshForms[2] = {{"fma", bn::png::kCpuFma, cosh_fma}, {"plain", 0, cosh_plain}};

double bn_cosh(double x) { return bn::png::choose(gCoshChoice, kCoshForms)(x); }
