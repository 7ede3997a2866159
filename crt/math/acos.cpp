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

// Above 31/32: acos_upper's bound (2^-65) where x > 0, half of it where x < 0 (pi - acos(|x|)
// is at least twice acos(|x|)); the last sums' roundings.
constexpr double kAcosUpperRelativeError = 0x1.2p-65;

// Above 31/32: acos_upper(|x|), or pi less it for x < 0. Out of line, so that the ways below
// keep their registers.
template <typename Ops>
BN_MATH_INLINE double acos_near_one_body(double x) {
  double ax = __builtin_fabs(x);
  double sign = __builtin_copysign(1.0, x);
  double base = 1 - sign;  // 0 or 2: 0 or pi
  Dd a = add_multiple({base * kPiOver2Hi, base * kPiOver2Lo}, sign, acos_upper<Ops>(ax));
  double y;
  if (__builtin_expect((bits_of(ax) < bits_of(1.0)) & ends_agree(a.hi, a.lo, a.hi * kAcosUpperRelativeError, &y), 1))
    return y;
  return acos_accurate(x);
}

__attribute__((noinline)) double acos_near_one_plain(double x) { return acos_near_one_body<PlainOps>(x); }
BN_FMA_FORM __attribute__((noinline)) double acos_near_one_fma(double x) { return acos_near_one_body<FmaOps>(x); }

// acos(x) = pi/2 -+ asin(|x|) up to |x| = 31/32, from asin_half's row up to 1/2 and
// asin_upper_table's above. Near 0 too: pi/2 - x rounds to pi/2 there, as acos_accurate answers
// below 2^-57.
template <typename Ops>
BN_MATH_INLINE double acos_form(double x) {
  double ax = __builtin_fabs(x);
  double h, k = -__builtin_copysign(1.0, x);
  double y;
  if (ax <= 0.5) {
    const double* a = asin_half_row(ax, &h);
    Dd v = half_pi_plus<Ops>(a, k, h);
    if (__builtin_expect(ends_agree_split<Ops>(v.hi, v.lo, k, interval_rest<Ops, 8>(a, h), v.hi * kAcosError, &y), 1)) return y;
    return acos_accurate(x);
  }
  if (ax <= kAsinTableLimit) {
    const double* a = asin_upper_row(ax, &h);
    Dd v = half_pi_plus<Ops>(a, k, h);
    double err = Ops::mul_add(a[0], kAcosUpperTableError, kAcosSumsError);
    if (__builtin_expect(ends_agree_split<Ops>(v.hi, v.lo, k, asin_upper_rest<Ops>(a, h), err, &y), 1)) return y;
    return acos_accurate(x);
  }
  return Ops::kFused ? acos_near_one_fma(x) : acos_near_one_plain(x);
}

double acos_plain(double x) { return acos_form<PlainOps>(x); }
BN_FMA_FORM double acos_fma(double x) { return acos_form<FmaOps>(x); }

bn::png::Choice<UnaryForm> gAcosChoice;

}  // namespace

const Variant<UnaryForm> bn::math::kAcosForms[2] = {{"fma", bn::png::kCpuFma, acos_fma}, {"plain", 0, acos_plain}};

double bn_acos(double x) { return bn::png::choose(gAcosChoice, kAcosForms)(x); }
