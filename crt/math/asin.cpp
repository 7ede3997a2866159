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

// asin_half's bound doubled (pi/2 - 2 asin(s) is at least pi/6, 2 asin(s) at most pi/3) and
// the last sum's roundings, 2^-66.
constexpr double kAsinError = 0x1.8p-64;

// asin(|x|) = asin_half(|x|) up to 1/2; above, pi/2 - 2 asin_half(s) with s = sqrt((1 - |x|)/2)
// in two parts (1 - |x| is exact there). The square root costs as much as the rest, so the
// two ways are a branch, not both computed.
template <typename Ops>
BN_MATH_INLINE double asin_form(double x) {
  double ax = __builtin_fabs(x);
  Dd a;
  if (ax <= 0.5) {
    a = asin_half<Ops>(ax, 0);
  } else {
    Dd s = sqrt_parts<Ops>(0.5 * (1 - ax));
    a = add_multiple(kHalfPi, -2, asin_half<Ops>(s.hi, s.lo));
  }
  // from 2^-26 on (below, asin_accurate answers x), and below 1
  bool inside = bits_within(bits_of(ax), bits_of(0x1p-26), bits_of(1.0) - 1);
  double y;
  if (__builtin_expect(inside & ends_agree(a.hi, a.lo, __builtin_fabs(a.hi) * kAsinError, &y), 1))
    return __builtin_copysign(y, x);
  return asin_accurate(x);
}

double asin_plain(double x) { return asin_form<PlainOps>(x); }
BN_FMA_FORM double asin_fma(double x) { return asin_form<FmaOps>(x); }

bn::png::Choice<UnaryForm> gAsinChoice;

}  // namespace

const Variant<UnaryForm> bn::math::kAsinForms[2] = {{"fma", bn::png::kCpuFma, asin_fma}, {"plain", 0, asin_plain}};

double bn_asin(double x) { return bn::png::choose(gAsinChoice, kAsinForms)(x); }
