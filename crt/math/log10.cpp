#include "crt/math.h"
#include "crt/math/log_fast.h"

using namespace bn::math;

namespace {

constexpr Dd kInvLn10 = {0x1.bcb7b1526e50ep-2, 0x1.95355baaafad3p-57};

}  // namespace

namespace bn::math {

double log10_accurate(double x) {
  double special;
  if (log_special_case(x, &special)) return special;
  Dd t = dd_mul(log_dd(x), kInvLn10);
  return t.hi + t.lo;
}

}  // namespace bn::math

namespace {

template <typename Ops>
BN_MATH_INLINE double log10_form(double x) {
  uint64_t ix = bits_of(x);
  if (is_positive_normal(ix)) {
    Dd l = log_fast<Ops>(ix);
    Dd p = Ops::mul_exact(l.hi, kInvLn10.hi);
    double lo = Ops::mul_add(l.hi, kInvLn10.lo, Ops::mul_add(l.lo, kInvLn10.hi, p.lo));
    double y;
    if (rounding_decided(p.hi, lo, abs_of(p.hi) * kLogFastError, &y)) return y;
  }
  return log10_accurate(x);
}

double log10_plain(double x) { return log10_form<PlainOps>(x); }
BN_FMA_FORM double log10_fma(double x) { return log10_form<FmaOps>(x); }

bn::png::Choice<UnaryForm> gLog10Choice;

}  // namespace

const Variant<UnaryForm> bn::math::kLog10Forms[2] = {{"fma", bn::png::kCpuFma, log10_fma}, {"plain", 0, log10_plain}};

double bn_log10(double x) { return bn::png::choose(gLog10Choice, kLog10Forms)(x); }
