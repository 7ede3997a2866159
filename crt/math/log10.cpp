#include "crt/math.h"
#include "crt/math/log_fast.h"

using namespace bn::math;

namespace bn::math {

double log10_accurate(double x) {
  double special;
  if (log_special_case(x, &special)) return special;
  Dd t = dd_mul(log_dd(x), kInvLn10);
  return t.hi + t.lo;
}

}  // namespace bn::math

namespace {

// The range check and the rounding test are one branch, as in log.
template <typename Ops>
BN_MATH_INLINE double log10_form(double x) {
  uint64_t ix = bits_of(x);
  LogFast l = log10_fast<Ops>(ix);
  double y;
  if (__builtin_expect(is_positive_normal(ix) & ends_agree(l.hi, l.lo, l.err, &y), 1)) return y;
  return log10_accurate(x);
}

double log10_plain(double x) { return log10_form<PlainOps>(x); }
BN_FMA_FORM double log10_fma(double x) { return log10_form<FmaOps>(x); }

bn::png::Choice<UnaryForm> gLog10Choice;

}  // namespace

const Variant<UnaryForm> bn::math::kLog10Forms[2] = {{"fma", bn::png::kCpuFma, log10_fma}, {"plain", 0, log10_plain}};

double bn_log10(double x) { return bn::png::choose(gLog10Choice, kLog10Forms)(x); }
