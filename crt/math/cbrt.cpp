#include "crt/math.h"
#include "crt/math/kernels.h"

using namespace bn::math;

namespace {

constexpr double kCbrtOfPowersOf2[3] = {1.0, 0x1.428a2f98d728bp+0, 0x1.965fea53d6e3dp+0};  // 2^(k/3)

}  // namespace

double bn_cbrt(double x) {
  if (!is_finite(x) || x == 0) return x + x;
  double ax = abs_of(x);
  // |x| = z 2^(3q) with z in [1, 8)
  int e = exponent_of(ax);
  int q = e >= 0 ? e / 3 : -((2 - e) / 3);
  int k = e - 3 * q;
  double m = mul_pow2(ax, -e);
  double z = m * (1 << k);
  // A quadratic guess within 0.1%, two Halley steps (each cubes the error), then one Newton
  // step with the residual z - y^3 in double-double for the last bits.
  double y = (0.62569 + m * (0.43356 - m * 0.058362)) * kCbrtOfPowersOf2[k];
  for (int i = 0; i < 2; i++) {
    double y3 = y * y * y;
    y = y * (y3 + 2 * z) / (2 * y3 + z);
  }
  Dd y2 = two_prod(y, y);
  Dd y3 = dd_mul_d(y2, y);
  y += ((z - y3.hi) - y3.lo) / (3 * y2.hi);
  return with_sign(mul_pow2(y, q), sign_bit(x));
}
