#include "crt/math.h"
#include "crt/math/arc_fast.h"

using namespace bn::math;

namespace bn::math {

double asin_accurate(double x) {
  double ax = abs_of(x);
  if (!(ax <= 1)) return is_nan(x) ? x + x : domain_error();
  if (ax < 0x1p-26) return x;  // asin(x) = x + x^3/6 + ...: within half an ulp of x
  // asin(x) = atan(x / sqrt(1 - x^2))
  Dd a = atan_ratio({ax, 0}, sqrt_one_minus_square(ax));
  return with_sign(a.hi + a.lo, sign_bit(x));
}

}  // namespace bn::math

namespace {

// asin_half's bound, and acos_upper's doubled (pi/2 - acos is at least pi/6, acos at most
// pi/3), with the last sum's roundings, 2^-66.
constexpr double kAsinError = 0x1.4p-65;
constexpr double kAsinUpperError = 0x1.6p-64;

// Above 31/32: pi/2 - acos_upper(|x|). Out of line, so that the ways below keep their registers.
template <typename Ops>
BN_MATH_INLINE double asin_near_one_body(double x) {
  double ax = __builtin_fabs(x);
  Dd a = add_multiple(kHalfPi, -1, acos_upper<Ops>(ax));
  double y;
  if (__builtin_expect((bits_of(ax) < bits_of(1.0)) & ends_agree(a.hi, a.lo, a.hi * kAsinUpperError, &y), 1))
    return __builtin_copysign(y, x);
  return asin_accurate(x);
}

__attribute__((noinline)) double asin_near_one_plain(double x) { return asin_near_one_body<PlainOps>(x); }
BN_FMA_FORM __attribute__((noinline)) double asin_near_one_fma(double x) { return asin_near_one_body<FmaOps>(x); }

// asin(|x|) = asin_half(|x|) up to 1/2, asin_upper_table(|x|) up to 31/32. Near 0 too: row 0
// gives hi = |x| and a low part far below half its ulp, so the result is x (as asin_accurate
// answers below 2^-26), also where the bound underflows to 0 (|x| below 2^-1009: asin(x)
// rounds to x there).
template <typename Ops>
BN_MATH_INLINE double asin_form(double x) {
  double ax = __builtin_fabs(x);
  double y;
  if (ax <= 0.5) {
    Dd a = asin_half<Ops>(ax);
    if (__builtin_expect(ends_agree(a.hi, a.lo, a.hi * kAsinError, &y), 1)) return __builtin_copysign(y, x);
    return asin_accurate(x);
  }
  if (ax <= kAsinTableLimit) {
    AsinSum a = asin_upper_table<Ops>(ax);
    if (__builtin_expect(ends_agree_split(a.hi, a.lo, a.tail, a.hi * kAsinUpperSumError, &y), 1)) return __builtin_copysign(y, x);
    return asin_accurate(x);
  }
  return Ops::kFused ? asin_near_one_fma(x) : asin_near_one_plain(x);
}

double asin_plain(double x) { return asin_form<PlainOps>(x); }
BN_FMA_FORM double asin_fma(double x) { return asin_form<FmaOps>(x); }

bn::png::Choice<UnaryForm> gAsinChoice;

}  // namespace

const Variant<UnaryForm> bn::math::kAsinForms[2] = {{"fma", bn::png::kCpuFma, asin_fma}, {"plain", 0, asin_plain}};

double bn_asin(double x) { return bn::png::choose(gAsinChoice, kAsinForms)(x); }
