#include "crt/math.h"
#include "crt/math/trig_fast.h"

using namespace bn::math;

namespace bn::math {

double tan_accurate(double x) {
  double ax = abs_of(x);
  Dd r = {x, 0};
  int n = 0;
  if (ax <= kPiOver2Hi / 2) {
    if (ax < 0x1p-27) return x;  // tan(x) = x + x^3/3 + ...: within half an ulp of x
  } else {
    if (!is_finite(x)) return is_nan(x) ? x + x : domain_error();
    n = reduce_half_pi(x, &r);
  }
  // tan(r), or -1/tan(r) = -cos(r)/sin(r) in the odd quadrants
  Dd s = sin_dd(r), c = cos_dd(r);
  Dd t = n & 1 ? dd_neg(dd_div(c, s)) : dd_div(s, c);
  return t.hi + t.lo;
}

}  // namespace bn::math

namespace {

template <typename Ops>
BN_MATH_INLINE double tan_form(double x) {
  double ax = __builtin_fabs(x);
  if (ax < 0x1p-27) return x;  // within half an ulp of x (tan_accurate's first case)
  // Infinities and NaNs only where the medium reduction cannot serve: one test on the fast path.
  if (__builtin_expect(!(ax < kTrigMediumLimit), 0) && !(ax < infinity())) return tan_accurate(x);
  const TrigReduced q = trig_reduce_finite<Ops>(x);
  bool large;
  FastValue t = tan_fast<Ops>(q, &large);
  double y;
  if (__builtin_expect(q.ok & large & ends_agree(t.hi, t.lo, t.err, &y), 1)) return y;
  return tan_accurate(x);
}

double tan_plain(double x) { return tan_form<PlainOps>(x); }
BN_FMA_FORM double tan_fma(double x) { return tan_form<FmaOps>(x); }

bn::png::Choice<UnaryForm> gTanChoice;

}  // namespace

const Variant<UnaryForm> bn::math::kTanForms[2] = {{"fma", bn::png::kCpuFma, tan_fma}, {"plain", 0, tan_plain}};

double bn_tan(double x) { return bn::png::choose(gTanChoice, kTanForms)(x); }
