// sin and cos of a reduced argument |r| <= pi/4, from their Taylor series. The leading terms
// are summed in double-double, the rest in double.
#include "crt/math/kernels.h"

namespace bn::math {

namespace {

constexpr Dd kSixth = {0x1.5555555555555p-3, 0x1.5555555555555p-57};
constexpr Dd kOver24 = {0x1.5555555555555p-5, 0x1.5555555555555p-59};

}  // namespace

Dd odd_taylor(Dd r, double sigma) {
  // f(r) = r + sigma r^3/3! + r^5/5! + ...: with w = sigma r^2, f = r (1 + w/3! + w^2/5! + ...).
  // Terms through r^19; the next is below 2^-72 of r.
  double rh = r.hi, rl = r.lo;
  Dd z2 = two_prod(rh, rh);
  double w = sigma * z2.hi;
  Dd cube = dd_mul_d(z2, rh);
  Dd third = dd_mul(cube, kSixth);
  if (sigma < 0) third = dd_neg(third);
  double tail = cube.hi * z2.hi *
                (1.0 / 120 + w * (1.0 / 5040 + w * (1.0 / 362880 + w * (1.0 / 39916800 +
                w * (1.0 / 6227020800 + w * (1.0 / 1307674368000 + w * (1.0 / 355687428096000 +
                w * (1.0 / 121645100408832000))))))));
  Dd s = fast_two_sum(rh, third.hi);
  // f(rh + rl) = f(rh) + f'(rh) rl, f' = 1 + w/2 + ...
  s.lo += third.lo + tail + rl * (1 + 0.5 * w);
  return fast_two_sum(s.hi, s.lo);
}

Dd sin_dd(Dd r) { return odd_taylor(r, -1); }

Dd cos_dd(Dd r) {
  // cos(r) = 1 - r^2/2 + r^4/4! - ...: the first three terms in double-double, then terms
  // through r^18 (the next is below 2^-68); cos(rh + rl) = cos(rh) - sin(rh) rl.
  double rh = r.hi, rl = r.lo;
  Dd z2 = two_prod(rh, rh);
  double z = z2.hi;
  Dd s = fast_two_sum(1.0, -0.5 * z);
  Dd fourth = dd_mul(dd_mul(z2, z2), kOver24);
  double tail = z * z * z *
                (-1.0 / 720 + z * (1.0 / 40320 - z * (1.0 / 3628800 - z * (1.0 / 479001600 -
                z * (1.0 / 87178291200 - z * (1.0 / 20922789888000 - z * (1.0 / 6402373705728000)))))));
  Dd t = fast_two_sum(s.hi, fourth.hi);
  t.lo += s.lo + fourth.lo + tail - 0.5 * z2.lo - rh * rl * (1 - z * (1.0 / 6));
  return fast_two_sum(t.hi, t.lo);
}

}  // namespace bn::math
