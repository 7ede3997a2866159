#include "crt/math.h"
#include "crt/math/arc_fast.h"

using namespace bn::math;

namespace {

constexpr double kPiOver4 = 0x1.921fb54442d18p-1;
constexpr double kThreePiOver4 = 0x1.2d97c7f3321d2p+1;

// The angle of (x, y) with y >= 0 and x, y finite, nonzero.
double angle_of(double y, double x) {
  double ax = abs_of(x);
  int ey = exponent_of(y), ex = exponent_of(ax);
  if (ey - ex > 60) return kPiOver2Hi;  // pi/2 -+ x/y rounds to pi/2
  if (ex - ey > 60) {
    if (sign_bit(x)) return kPiHi;  // pi - y/|x| rounds to pi
    double q = y / ax;  // atan(q) = q (1 - q^2/3 ...) rounds as q does
    return q == 0 ? range_zero(false) : q;
  }
  // Scale both so the larger lies in [1, 2): the smaller is then at least 2^-61.
  int e = ex > ey ? ex : ey;
  Dd a = atan_ratio({mul_pow2(y, -e), 0}, {mul_pow2(ax, -e), 0});
  if (sign_bit(x)) a = pi_minus(a);
  return a.hi + a.lo;
}

}  // namespace

namespace bn::math {

double atan2_accurate(double y, double x) {
  if (is_nan(x) || is_nan(y)) return x + y;
  bool negative = sign_bit(y);
  double ay = abs_of(y);
  double angle;
  if (ay == 0) {
    angle = sign_bit(x) ? kPiHi : 0.0;  // atan2(+-0, -0) = +-pi, atan2(+-0, +0) = +-0
  } else if (x == 0) {
    angle = kPiOver2Hi;
  } else if (is_inf(ay)) {
    angle = !is_inf(x) ? kPiOver2Hi : sign_bit(x) ? kThreePiOver4 : kPiOver4;
  } else if (is_inf(x)) {
    angle = sign_bit(x) ? kPiHi : 0.0;
  } else {
    angle = angle_of(ay, x);
  }
  return with_sign(angle, negative);
}

}  // namespace bn::math

namespace {

template <typename Ops>
BN_MATH_INLINE double atan2_form(double y, double x) {
  bool inside;
  FastValue angle = atan2_fast<Ops>(y, x, &inside);
  double r;
  if (__builtin_expect(inside & ends_agree(angle.hi, angle.lo, angle.err, &r), 1)) return __builtin_copysign(r, y);
  return atan2_accurate(y, x);
}

double atan2_plain(double y, double x) { return atan2_form<PlainOps>(y, x); }
BN_FMA_FORM double atan2_fma(double y, double x) { return atan2_form<FmaOps>(y, x); }

bn::png::Choice<BinaryForm> gAtan2Choice;

}  // namespace

const Variant<BinaryForm> bn::math::kAtan2Forms[2] = {{"fma", bn::png::kCpuFma, atan2_fma}, {"plain", 0, atan2_plain}};

double bn_atan2(double y, double x) { return bn::png::choose(gAtan2Choice, kAtan2Forms)(y, x); }
