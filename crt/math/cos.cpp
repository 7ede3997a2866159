#include "crt/math.h"
#include "crt/math/trig_fast.h"

using namespace bn::math;

namespace bn::math {

double cos_accurate(double x) {
  double ax = abs_of(x);
  if (ax < 0x1p-27) return 1.0;  // cos(x) = 1 - x^2/2 + ...: within half an ulp of 1
  if (!is_finite(x)) return is_nan(x) ? x + x : domain_error();
  Dd r = {x, 0};
  int n = ax <= kPiOver2Hi / 2 ? 0 : reduce_half_pi(x, &r);
  Dd c = sin_of_quadrant(n + 1, r);  // cos(x) = sin(x + pi/2)
  return c.hi + c.lo;
}

}  // namespace bn::math

namespace {

// cos(x) = sin(x + pi/2): sin's sum 32 entries on.
template <typename Ops>
BN_MATH_INLINE double cos_form(double x) {
  double ax = __builtin_fabs(x);
  if (ax < 0x1p-27) return 1.0;  // within half an ulp of 1 (cos_accurate's first case)
  // Infinities and NaNs only where the medium reduction cannot serve: one test on the fast path.
  if (__builtin_expect(!(ax < kTrigMediumLimit), 0) && !(ax < infinity())) return cos_accurate(x);
  const TrigReduced q = trig_reduce_finite<Ops>(x);
  Dd c = trig_sum<Ops>(q.k + 32, trig_powers<Ops>(q.r), q.r, q.rl);
  double y;
  double err = Ops::mul_add(__builtin_fabs(c.hi), kTrigRelativeError, kTrigAbsoluteError);
  if (__builtin_expect(q.ok & ends_agree(c.hi, c.lo, err, &y), 1)) return y;
  return cos_accurate(x);
}

double cos_plain(double x) { return cos_form<PlainOps>(x); }
BN_FMA_FORM double cos_fma(double x) { return cos_form<FmaOps>(x); }

bn::png::Choice<UnaryForm> gCosChoice;

}  // namespace

const Variant<UnaryForm> bn::math::kCosForms[2] = {{"fma", bn::png::kCpuFma, cos_fma}, {"plain", 0, cos_plain}};

double bn_cos(double x) { return bn::png::choose(gCosChoice, kCosForms)(x); }
