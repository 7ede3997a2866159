#include "crt/math.h"
#include "crt/math/hyperbolic_fast.h"

using namespace bn::math;

namespace bn::math {

double tanh_accurate(double x) {
  double ax = abs_of(x);
  if (!(ax < 22)) {  // 1 - tanh(x) < 2e^-2x rounds away from x = 19.1 on
    if (is_nan(x)) return x + x;
    return with_sign(1.0, sign_bit(x));
  }
  if (ax < 0x1p-27) return x;  // tanh(x) = x - x^3/3 + ...: within half an ulp of x
  Dd t;
  if (ax < 0.5) {
    // sinh / sqrt(1 + sinh^2)
    Dd s = odd_taylor({ax, 0}, 1);
    t = dd_div(s, dd_sqrt(dd_add_d(dd_mul(s, s), 1)));
  } else {
    // 1 - 2/(e^2x + 1)
    Dd q = dd_div({2, 0}, dd_add_d(exp_moderate(2 * ax), 1));
    t = dd_add_d(dd_neg(q), 1);
  }
  return with_sign(t.hi + t.lo, sign_bit(x));
}

}  // namespace bn::math

namespace {

// From it on tanh_accurate answers +-1.
constexpr double kTanhFastLimit = 22;
// The series below 2^-4, as in sinh; tanh_fast above.
template <typename Ops>
BN_MATH_INLINE double tanh_form(double x) {
  double ax = __builtin_fabs(x);
  double y;
  if (ax < kHyperbolicSeriesLimit) {
    Dd s = odd_series<Ops>(ax, kTanhPoly);
    if (__builtin_expect((ax >= 0x1p-27) & ends_agree(s.hi, s.lo, ax * kHyperbolicSeriesError, &y), 1))
      return __builtin_copysign(y, x);
    return tanh_accurate(x);
  }
  FastValue t = tanh_fast<Ops>(ax);
  if (__builtin_expect((ax < kTanhFastLimit) & ends_agree(t.hi, t.lo, t.err, &y), 1)) return __builtin_copysign(y, x);
  return tanh_accurate(x);
}

double tanh_plain(double x) { return tanh_form<PlainOps>(x); }
BN_FMA_FORM double tanh_fma(double x) { return tanh_form<FmaOps>(x); }

bn::png::Choice<UnaryForm> gTanhChoice;

}  // namespace

const Variant<UnaryForm> bn::math::kTanhForms[2] = {{"fma", bn::png::kCpuFma, tanh_fma}, {"plain", 0, tanh_plain}};

double bn_tanh(double x) { return bn::png::choose(gTanhChoice, kTanhForms)(x); }
