#include "crt/math.h"
#include "crt/math/fast.h"
#include "crt/math/fast_poly.h"
#include "crt/math/kernels.h"

using namespace bn::math;

namespace {

constexpr double kCbrtOfPowersOf2[3] = {1.0, 0x1.428a2f98d728bp+0, 0x1.965fea53d6e3dp+0};  // 2^(k/3)

}  // namespace

namespace bn::math {

double cbrt_accurate(double x) {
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

}  // namespace bn::math

namespace {

// y + c within 2^-74 of cbrt(z): the seed within 2^-20, a Newton step on w = z^(-1/3) (to
// 2^-38), then one on y = z w^2 with the residual z - y^3 in two parts (quadratic: 2^-74; its
// correction c is within 2^-37 of itself, 2^-75 of y). Given as 2^-70 of y.
constexpr double kCbrtError = 0x1p-70;

// |x| = m 2^e, m in [1, 2), e = 3q + k: cbrt(|x|) = cbrt(z) 2^q with z = m 2^k in [1, 8).
template <typename Ops>
BN_MATH_INLINE double cbrt_form(double x) {
  uint64_t ix = bits_of(x) & ~kSignBit;
  int biased = static_cast<int>(ix >> 52) + 2046;  // e + 3 1023, positive: a division by 3
  int q = biased / 3, k = biased - 3 * q;
  double m = from_bits((ix & kMantissaMask) | (static_cast<uint64_t>(kExponentBias) << 52));
  double z = from_bits((ix & kMantissaMask) | (static_cast<uint64_t>(kExponentBias + k) << 52));
  const double* c = kCbrtSeedPoly;
  double m2 = m * m;
  double w = Ops::mul_add(m2, Ops::mul_add(m2, Ops::mul_add(m2, c[6], Ops::mul_add(m, c[5], c[4])),
                                           Ops::mul_add(m, c[3], c[2])), Ops::mul_add(m, c[1], c[0]));
  w *= kCbrtSeedScale[k];
  // w (1 + (1 - z w^3)/3)
  double zw2 = (z * w) * w;
  w = Ops::mul_add(w * Ops::mul_add(-zw2, w, 1.0), 1.0 / 3, w);
  double w2 = w * w;
  double y = z * w2;
  Dd y2 = Ops::mul_exact(y, y);
  Dd y3 = Ops::mul_exact(y2.hi, y);
  double residual = ((z - y3.hi) - y3.lo) - y2.lo * y;  // z - y3.hi is exact: y^3 is within 2^-36 of z
  double corr = residual * (w2 * (1.0 / 3));
  double r;
  bool normal = bits_within(ix, 1ull << 52, kExponentMask - 1);
  if (__builtin_expect(normal & ends_agree(y, corr, y * kCbrtError, &r), 1))
    return __builtin_copysign(r * pow2(q - kExponentBias), x);
  return cbrt_accurate(x);
}

double cbrt_plain(double x) { return cbrt_form<PlainOps>(x); }
BN_FMA_FORM double cbrt_fma(double x) { return cbrt_form<FmaOps>(x); }

bn::png::Choice<UnaryForm> gCbrtChoice;

}  // namespace

const Variant<UnaryForm> bn::math::kCbrtForms[2] = {{"fma", bn::png::kCpuFma, cbrt_fma}, {"plain", 0, cbrt_plain}};

double bn_cbrt(double x) { return bn::png::choose(gCbrtChoice, kCbrtForms)(x); }
