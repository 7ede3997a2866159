#include "crt/math.h"
#include "crt/math/log_fast.h"

using namespace bn::math;

namespace bn::math {

double log2_accurate(double x) {
  double special;
  if (log_special_case(x, &special)) return special;
  // e + log(m)/ln2: exact integers for powers of two
  LogDd p = log_parts(x);
  Dd t = dd_mul(p.logm, kInvLn2);
  Dd s = two_sum(p.e, t.hi);
  return s.hi + (s.lo + t.lo);
}

}  // namespace bn::math

namespace {

// The range check and the rounding test are one branch, as in log.
template <typename Ops>
BN_MATH_INLINE double log2_form(double x) {
  uint64_t ix = bits_of(x);
  LogFast l = log2_fast<Ops>(ix);
  double y;
  if (__builtin_expect(is_positive_normal(ix) & ends_agree(l.hi, l.lo, l.err, &y), 1)) return y;
  return log2_accurate(x);
}

double log2_plain(double x) { return log2_form<PlainOps>(x); }
BN_FMA_FORM double log2_fma(double x) { return log2_form<FmaOps>(x); }

bn::png::Choice<UnaryForm> gLog2Choice;

}  // namespace

const Variant<UnaryForm> bn::math::kLog2Forms[2] = {{"fma", bn::png::kCpuFma, log2_fma}, {"plain", 0, log2_plain}};

double bn_log2(double x) { return bn::png::choose(gLog2Choice, kLog2Forms)(x); }
