#include "crt/math.h"
#include "crt/math/log_fast.h"

using namespace bn::math;

namespace bn::math {

double log_accurate(double x) {
  double special;
  if (log_special_case(x, &special)) return special;
  Dd r = log_dd(x);
  return r.hi + r.lo;
}

}  // namespace bn::math

namespace {

// The range check and the rounding test are one branch: the fast form's arithmetic is safe on
// any argument, and the result is used only when both pass.
template <typename Ops>
BN_MATH_INLINE double log_form(double x) {
  uint64_t ix = bits_of(x);
  LogFast l = log_fast<Ops>(ix);
  double y;
  if (__builtin_expect(is_positive_normal(ix) & ends_agree(l.hi, l.lo, l.err, &y), 1)) return y;
  return log_accurate(x);
}

double log_plain(double x) { return log_form<PlainOps>(x); }
BN_FMA_FORM double log_fma(double x) { return log_form<FmaOps>(x); }

bn::png::Choice<UnaryForm> gLogChoice;

}  // namespace

const Variant<UnaryForm> bn::math::kLogForms[2] = {{"fma", bn::png::kCpuFma, log_fma}, {"plain", 0, log_plain}};

double bn_log(double x) { return bn::png::choose(gLogChoice, kLogForms)(x); }
