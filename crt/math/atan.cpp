#include "crt/math.h"
#include "crt/math/arc_fast.h"

using namespace bn::math;

namespace bn::math {

double atan_accurate(double x) {
  double ax = abs_of(x);
  if (!(ax <= 0x1p60)) {
    // pi/2 - 1/x rounds to pi/2 from here on
    return is_nan(x) ? x + x : with_sign(kPiOver2Hi, sign_bit(x));
  }
  if (ax < 0x1p-27) return x;  // atan(x) = x - x^3/3 + ...: within half an ulp of x
  Dd a = atan_ratio({ax, 0}, {1, 0});
  return with_sign(a.hi + a.lo, sign_bit(x));
}

}  // namespace bn::math

namespace {

// Above it 1/|x| and its low part stay normal; from 2^60 on atan_accurate answers pi/2.
constexpr double kAtanFastLimit = 0x1p60;

// atan(|x|) from atan_unit of u = min(|x|, 1/|x|): above 1 (k = -1) as pi/2 - atan(1/|x|),
// 1/|x| in two parts (the quotient's remainder is exact); pi/2 is at least twice atan(1/|x|),
// so the error stays relative. No branch but the last: which way the argument went is an
// arithmetic choice (k = +-1, base = (1 - k) pi/4), as is the sign.
template <typename Ops>
BN_MATH_INLINE double atan_form(double x) {
  double ax = __builtin_fabs(x);
  if (ax < 0x1p-27) return x;  // within half an ulp of x (atan_accurate's case)
  double inv = 1 / ax;
  double u = ax < inv ? ax : inv;
  double k = __builtin_copysign(1.0, 1 - ax);
  double above = 0.5 - 0.5 * k;  // 1 above 1, else 0
  Dd g = atan_unit<Ops>(u, remainder_of<Ops>(1.0, ax, inv) * inv * above);
  Dd a = add_multiple({above * kPiOver2Hi, above * kPiOver2Lo}, k, g);
  double y;
  if (__builtin_expect((ax <= kAtanFastLimit) & ends_agree(a.hi, a.lo, __builtin_fabs(a.hi) * kAtanSumError, &y), 1))
    return __builtin_copysign(y, x);
  return atan_accurate(x);
}

double atan_plain(double x) { return atan_form<PlainOps>(x); }
BN_FMA_FORM double atan_fma(double x) { return atan_form<FmaOps>(x); }

bn::png::Choice<UnaryForm> gAtanChoice;

}  // namespace

const Variant<UnaryForm> bn::math::kAtanForms[2] = {{"fma", bn::png::kCpuFma, atan_fma}, {"plain", 0, atan_plain}};

double bn_atan(double x) { return bn::png::choose(gAtanChoice, kAtanForms)(x); }
