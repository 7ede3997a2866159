#include "crt/math.h"
#include "crt/math/trig_fast.h"

using namespace bn::math;

namespace bn::math {

double sin_accurate(double x) {
  double ax = abs_of(x);
  if (ax < 0x1p-26) return x;  // sin(x) = x - x^3/6 + ...: within half an ulp of x
  if (!is_finite(x)) return is_nan(x) ? x + x : domain_error();
  Dd r = {x, 0};
  int n = ax <= kPiOver2Hi / 2 ? 0 : reduce_half_pi(x, &r);
  Dd s = sin_of_quadrant(n, r);
  return s.hi + s.lo;
}

}  // namespace bn::math

namespace {

template <typename Ops>
BN_MATH_INLINE double sin_form(double x) {
  double ax = __builtin_fabs(x);
  if (ax < 0x1p-26) return x;  // within half an ulp of x (sin_accurate's first case)
  // Infinities and NaNs only where the medium reduction cannot serve: one test on the fast path.
  if (__builtin_expect(!(ax < kTrigMediumLimit), 0) && !(ax < infinity())) return sin_accurate(x);
  const TrigReduced q = trig_reduce_finite<Ops>(x);
  Dd s = trig_sum<Ops>(q.k, trig_powers<Ops>(q.r), q.r, q.rl);
  double y;
  double err = Ops::mul_add(__builtin_fabs(s.hi), kTrigRelativeError, kTrigAbsoluteError);
  if (__builtin_expect(q.ok & ends_agree(s.hi, s.lo, err, &y), 1)) return y;
  return sin_accurate(x);
}

double sin_plain(double x) { return sin_form<PlainOps>(x); }
BN_FMA_FORM double sin_fma(double x) { return sin_form<FmaOps>(x); }

bn::png::Choice<UnaryForm> gSinChoice;

}  // namespace

const Variant<UnaryForm> bn::math::kSinForms[2] = {{"fma", bn::png::kCpuFma, sin_fma}, {"plain", 0, sin_plain}};

double bn_sin(double x) { return bn::png::choose(gSinChoice, kSinForms)(x); }
