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

// tan = sin/cos, each from trig_sum, each within kTrigRelativeError of itself where both are
// at least 2^-25 (there the reduction's absolute 2^-90 adds below 2^-65 of either); the quotient
// in two parts (the remainder of q against the cosine's high part is exact) adds 2^-100.
constexpr double kTanRelativeError = 2 * kTrigRelativeError + 0x1p-64;
constexpr double kTanSmallest = 0x1p-25;

template <typename Ops>
BN_MATH_INLINE double tan_form(double x) {
  double ax = __builtin_fabs(x);
  if (ax < 0x1p-27) return x;  // within half an ulp of x (tan_accurate's first case)
  TrigReduced q;
  if (__builtin_expect(ax < kTrigMediumLimit, 1)) {
    q = trig_reduce<Ops>(x);
  } else {
    if (!(ax < infinity())) return tan_accurate(x);
    Dd r;
    q = {reduce_pi_over_64_huge(x, &r), r.hi, r.lo, true};
  }
  TrigPowers p = trig_powers<Ops>(q.r);
  // both normalised (trig_sum's low parts reach 2^-11 of the high ones) before the quotient
  Dd s = trig_sum<Ops>(q.k, p, q.r, q.rl);
  s = fast_two_sum(s.hi, s.lo);
  Dd c = trig_sum<Ops>(q.k + 32, p, q.r, q.rl);
  c = fast_two_sum(c.hi, c.lo);
  double inv = 1 / c.hi;
  double t = s.hi * inv;
  Dd tc = Ops::mul_exact(t, c.hi);
  double rest = ((s.hi - tc.hi) - tc.lo) + s.lo;  // s.hi - tc.hi is exact
  double lo = Ops::mul_add(-t, c.lo, rest) * inv;
  bool large = (bits_of(s.hi * c.hi) & ~kSignBit) >= bits_of(kTanSmallest);
  double y;
  if (__builtin_expect(q.ok & large & ends_agree(t, lo, __builtin_fabs(t) * kTanRelativeError, &y), 1)) return y;
  return tan_accurate(x);
}

double tan_plain(double x) { return tan_form<PlainOps>(x); }
BN_FMA_FORM double tan_fma(double x) { return tan_form<FmaOps>(x); }

bn::png::Choice<UnaryForm> gTanChoice;

}  // namespace

const Variant<UnaryForm> bn::math::kTanForms[2] = {{"fma", bn::png::kCpuFma, tan_fma}, {"plain", 0, tan_plain}};

double bn_tan(double x) { return bn::png::choose(gTanChoice, kTanForms)(x); }
