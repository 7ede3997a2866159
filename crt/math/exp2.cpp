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

template <typename Ops>
BN_MATH_INLINE double exp2_form(double x) {
  double ax = abs_of(x);
  if (ax < kExp2FastLimit && ax > 0x1p-54) {
    // x = k/128 + f exactly (|f| <= 1/256), then f ln2 in two parts.
    double kd = round_to_integer(x * 128);
    double f = x - kd * (1.0 / 128);
    Dd r = Ops::mul_exact(f, kLn2Hi);
    ExpFast e = exp_fast_reduced<Ops>(static_cast<int64_t>(kd), r.hi, Ops::mul_add(f, kLn2Lo, r.lo));
    double y;
    if (rounding_decided(e.hi, e.lo, kExpFastError, &y)) return y * pow2(e.e);
  }
  return exp2_accurate(x);
}

double exp2_plain(double x) { return exp2_form<PlainOps>(x); }
BN_FMA_FORM double exp2_fma(double x) { return exp2_form<FmaOps>(x); }

bn::png::Choice<UnaryForm> gExp2Choice;

}  // namespace

const Variant<UnaryForm> bn::math::kExp2Forms[2] = {{"fma", bn::png::kCpuFma, exp2_fma}, {"plain", 0, exp2_plain}};

double bn_exp2(double x) { return bn::png::choose(gExp2Choice, kExp2Forms)(x); }
