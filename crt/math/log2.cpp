#include "crt/math.h"
#include "crt/math/log_fast.h"

using namespace bn::math;

namespace {

constexpr Dd kInvLn2 = {0x1.71547652b82fep+0, 0x1.777d0ffda0d24p-56};

}  // namespace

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

template <typename Ops>
BN_MATH_INLINE double log2_form(double x) {
  uint64_t ix = bits_of(x);
  if (is_positive_normal(ix)) {
    Dd l = log_fast<Ops>(ix);
    Dd p = Ops::mul_exact(l.hi, kInvLn2.hi);
    double lo = Ops::mul_add(l.hi, kInvLn2.lo, Ops::mul_add(l.lo, kInvLn2.hi, p.lo));
    double y;
    if (rounding_decided(p.hi, lo, abs_of(p.hi) * kLogFastError, &y)) return y;
  }
  return log2_accurate(x);
}

double log2_plain(double x) { return log2_form<PlainOps>(x); }
BN_FMA_FORM double log2_fma(double x) { return log2_form<FmaOps>(x); }

bn::png::Choice<UnaryForm> gLog2Choice;

}  // namespace

const Variant<UnaryForm> bn::math::kLog2Forms[2] = {{"fma", bn::png::kCpuFma, log2_fma}, {"plain", 0, log2_plain}};

double bn_log2(double x) { return bn::png::choose(gLog2Choice, kLog2Forms)(x); }
