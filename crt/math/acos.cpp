#include "crt/math.h"
#include "crt/math/arc_fast.h"

using namespace bn::math;

namespace bn::math {

double acos_accurate(double x) {
  double ax = abs_of(x);
  if (!(ax <= 1)) return is_nan(x) ? x + x : domain_error();
  if (ax < 0x1p-57) return kPiOver2Hi;  // pi/2 - x rounds to pi/2
  // acos(|x|) = atan(sqrt(1 - x^2) / |x|); acos(x) = pi - acos(|x|) for x < 0
  Dd a = atan_ratio(sqrt_one_minus_square(ax), {ax, 0});
  if (sign_bit(x)) a = pi_minus(a);
  return a.hi + a.lo;
}

}  // namespace bn::math

namespace {

// asin_half's bound, the result being at least twice asin_half's share of it but where it is
// 2 asin(s) itself, and the last sum's roundings.
constexpr double kAcosError = 0x1.4p-64;

// acos(x) = pi/2 - asin(x) up to |x| = 1/2; above, 2 asin(s) for x > 0 and pi - 2 asin(s) for
// x < 0, s = sqrt((1 - |x|)/2) in two parts: base + k asin_half(u) with base and k exact
// (base = (1 - sign(x)) pi/2, k = 2 sign(x) above 1/2).
template <typename Ops>
BN_MATH_INLINE double acos_form(double x) {
  double ax = __builtin_fabs(x);
  double sign = __builtin_copysign(1.0, x);
  Dd a;
  if (ax <= 0.5) {
    a = add_multiple(kHalfPi, -sign, asin_half<Ops>(ax, 0));
  } else {
    Dd s = sqrt_parts<Ops>(0.5 * (1 - ax));
    double base = 1 - sign;
    a = add_multiple({base * kPiOver2Hi, base * kPiOver2Lo}, 2 * sign, asin_half<Ops>(s.hi, s.lo));
  }
  // from 2^-57 on (below, acos_accurate answers pi/2), and below 1
  bool inside = bits_within(bits_of(ax), bits_of(0x1p-57), bits_of(1.0) - 1);
  double y;
  if (__builtin_expect(inside & ends_agree(a.hi, a.lo, __builtin_fabs(a.hi) * kAcosError, &y), 1)) return y;
  return acos_accurate(x);
}

double acos_plain(double x) { return acos_form<PlainOps>(x); }
BN_FMA_FORM double acos_fma(double x) { return acos_form<FmaOps>(x); }

bn::png::Choice<UnaryForm> gAcosChoice;

}  // namespace

const Variant<UnaryForm> bn::math::kAcosForms[2] = {{"fma", bn::png::kCpuFma, acos_fma}, {"plain", 0, acos_plain}};

double bn_acos(double x) { return bn::png::choose(gAcosChoice, kAcosForms)(x); }
