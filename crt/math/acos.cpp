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

// Up to 1/2 pi/2 - asin(x): asin_half's bound, pi/2 -+ asin at least twice asin; above,
// acos_upper's (2^-65) where x > 0, half of it where x < 0 (pi - acos(|x|) is at least twice
// acos(|x|)); the last sums' roundings.
constexpr double kAcosError = 0x1.2p-65;
constexpr double kAcosUpperRelativeError = 0x1.2p-65;

// Above 1/2: acos_upper(|x|), or pi less it for x < 0. Out of line, as in asin.
template <typename Ops>
BN_MATH_INLINE double acos_upper_form_body(double x) {
  double ax = __builtin_fabs(x);
  double sign = __builtin_copysign(1.0, x);
  double base = 1 - sign;  // 0 or 2: 0 or pi
  Dd a = add_multiple({base * kPiOver2Hi, base * kPiOver2Lo}, sign, acos_upper<Ops>(ax));
  double y;
  if (__builtin_expect((bits_of(ax) < bits_of(1.0)) & ends_agree(a.hi, a.lo, a.hi * kAcosUpperRelativeError, &y), 1))
    return y;
  return acos_accurate(x);
}

__attribute__((noinline)) double acos_upper_form_plain(double x) { return acos_upper_form_body<PlainOps>(x); }
BN_FMA_FORM __attribute__((noinline)) double acos_upper_form_fma(double x) { return acos_upper_form_body<FmaOps>(x); }

// acos(x) = pi/2 - asin(x) up to |x| = 1/2, from 2^-57 on (below, acos_accurate answers pi/2).
template <typename Ops>
BN_MATH_INLINE double acos_form(double x) {
  double ax = __builtin_fabs(x);
  if (!(ax <= 0.5)) return Ops::kFused ? acos_upper_form_fma(x) : acos_upper_form_plain(x);
  Dd a = add_multiple(kHalfPi, -__builtin_copysign(1.0, x), asin_half<Ops>(ax));
  double y;
  if (__builtin_expect((ax >= 0x1p-57) & ends_agree(a.hi, a.lo, a.hi * kAcosError, &y), 1)) return y;
  return acos_accurate(x);
}

double acos_plain(double x) { return acos_form<PlainOps>(x); }
BN_FMA_FORM double acos_fma(double x) { return acos_form<FmaOps>(x); }

bn::png::Choice<UnaryForm> gAcosChoice;

}  // namespace

const Variant<UnaryForm> bn::math::kAcosForms[2] = {{"fma", bn::png::kCpuFma, acos_fma}, {"plain", 0, acos_plain}};

double bn_acos(double x) { return bn::png::choose(gAcosChoice, kAcosForms)(x); }
