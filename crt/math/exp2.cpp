#include "crt/math.h"
#include "crt/math/exp_fast.h"

using namespace bn::math;

namespace bn::math {

double exp2_accurate(double x) {
  double special;
  if (exp_special_case(x, 1076, &special)) return special;
  // x = k/32 + f exactly (|f| <= 1/64), then f ln2 in double-double.
  double kd = round_to_integer(x * 32);
  double f = x - kd * (1.0 / 32);
  Dd r = two_prod(f, kLn2Hi);
  r = fast_two_sum(r.hi, r.lo + f * kLn2Lo);
  ScaledDd p = exp_reduced(static_cast<int>(kd), r);
  return scale_round(p.v, p.e);
}

}  // namespace bn::math

namespace {

// Below it every 2^x is normal, as for exp's limit.
constexpr double kExp2FastLimit = 1021;

// The range check and the rounding test are one branch, as in exp.
template <typename Ops>
BN_MATH_INLINE double exp2_form(double x) {
  ExpReduced q = exp2_reduce<Ops>(x);
  ExpFast e = exp_fast_reduced<Ops>(q.k, q.r, q.rl);
  double y;
  bool normal = bits_within(bits_of(x) & ~kSignBit, bits_of(0x1p-54), bits_of(kExp2FastLimit));
  if (__builtin_expect(normal & ends_agree(e.hi, e.lo, kExpFastError, &y), 1)) return y * pow2(e.e);
  return exp2_accurate(x);
}

double exp2_plain(double x) { return exp2_form<PlainOps>(x); }
BN_FMA_FORM double exp2_fma(double x) { return exp2_form<FmaOps>(x); }

bn::png::Choice<UnaryForm> gExp2Choice;

}  // namespace

const Variant<UnaryForm> bn::math::kExp2Forms[2] = {{"fma", bn::png::kCpuFma, exp2_fma}, {"plain", 0, exp2_plain}};

double bn_exp2(double x) { return bn::png::choose(gExp2Choice, kExp2Forms)(x); }
