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

// The angle of (|x|, |y|) in each octant, from g = atan(min/max): g, pi/2 - g (|y| > |x|),
// pi - g (x < 0), pi/2 + g (both): base + k g, indexed by (|y| > |x|) + 2 (x < 0).
struct Octant {
  double base_hi, base_lo, k;
};
constexpr Octant kOctants[4] = {
    {0, 0, 1}, {kPiOver2Hi, kPiOver2Lo, -1}, {kPiHi, kPiLo, -1}, {kPiOver2Hi, kPiOver2Lo, 1}};

// Where the quotient's remainder and low part stay normal and 1/max does: the larger below
// 2^1021, the smaller from 2^-969, their ratio from 2^-61 (closer to 0 atan2_accurate answers
// it as the quotient).
constexpr double kAtan2Largest = 0x1p1021;
constexpr double kAtan2Smallest = 0x1p-969;
constexpr double kAtan2SmallestRatio = 0x1p-61;

// atan_unit of min/max in two parts (1/max, then the remainder of the quotient, exact), then
// the octant: pi/2 - g is at least pi/4 >= g, so atan_unit's relative bound holds for the angle.
template <typename Ops>
BN_MATH_INLINE double atan2_form(double y, double x) {
  double ax = __builtin_fabs(x), ay = __builtin_fabs(y);
  bool steep = ax < ay;
  double a = steep ? ax : ay, b = steep ? ay : ax;
  double inv = 1 / b;
  double q = a * inv;
  Dd g = atan_unit<Ops>(q, remainder_of<Ops>(a, b, q) * inv);
  const Octant& o = kOctants[static_cast<int>(steep) + 2 * static_cast<int>(sign_bit(x))];
  Dd angle = add_multiple({o.base_hi, o.base_lo}, o.k, g);
  bool inside = bits_within(bits_of(a), bits_of(kAtan2Smallest), bits_of(kAtan2Largest)) &
                bits_within(bits_of(b), bits_of(kAtan2Smallest), bits_of(kAtan2Largest)) &
                (bits_of(q) >= bits_of(kAtan2SmallestRatio));
  double r;
  if (__builtin_expect(inside & ends_agree(angle.hi, angle.lo, __builtin_fabs(angle.hi) * kAtanSumError, &r), 1))
    return __builtin_copysign(r, y);
  return atan2_accurate(y, x);
}

double atan2_plain(double y, double x) { return atan2_form<PlainOps>(y, x); }
BN_FMA_FORM double atan2_fma(double y, double x) { return atan2_form<FmaOps>(y, x); }

bn::png::Choice<BinaryForm> gAtan2Choice;

}  // namespace

const Variant<BinaryForm> bn::math::kAtan2Forms[2] = {{"fma", bn::png::kCpuFma, atan2_fma}, {"plain", 0, atan2_plain}};

double bn_atan2(double y, double x) { return bn::png::choose(gAtan2Choice, kAtan2Forms)(y, x); }
