#include "crt/math.h"
#include "crt/math/exp_fast.h"

using namespace bn::math;

namespace bn::math {

double exp_accurate(double x) {
  // From 746 on the result is surely an infinity or zero; the core rounds the rest, the
  // edges of overflow and underflow (709.78 and -745.13) included.
  double special;
  if (exp_special_case(x, 746, &special)) return special;
  ScaledDd p = exp_dd(x, 0);
  return scale_round(p.v, p.e);
}

}  // namespace bn::math

namespace {

// The range check and the rounding test are one branch: the fast form's arithmetic is safe on
// any argument, and the result is used only when both pass.
template <typename Ops>
BN_MATH_INLINE double exp_form(double x) {
  ExpReduced q = exp_reduce<Ops>(x);
  ExpFast f = exp_fast_reduced<Ops>(q.k, q.r, q.rl);
  double y;
  bool normal = bits_within(bits_of(x) & ~kSignBit, bits_of(0x1p-54), bits_of(kExpFastLimit));
  if (__builtin_expect(normal & ends_agree(f.hi, f.lo, kExpFastError, &y), 1)) return y * pow2(f.e);
  return exp_accurate(x);
}

double exp_plain(double x) { return exp_form<PlainOps>(x); }
BN_FMA_FORM double exp_fma(double x) { return exp_form<FmaOps>(x); }

bn::png::Choice<UnaryForm> gExpChoice;

}  // namespace

const Variant<UnaryForm> bn::math::kExpForms[2] = {{"fma", bn::png::kCpuFma, exp_fma}, {"plain", 0, exp_plain}};

double bn_exp(double x) { return bn::png::choose(gExpChoice, kExpForms)(x); }
