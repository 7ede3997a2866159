#include "crt/math/gamma_kernel.h"

namespace bn::math {

namespace {

constexpr Dd kEulerGamma = {0x1.2788cfc6fb619p-1, -0x1.6cb90701fbfabp-58};
constexpr Dd kHalfLog2Pi = {0x1.d67f1c864beb5p-1, -0x1.65b5a1b7ff5dfp-55};
constexpr Dd kLogPi = {0x1.250d048e7a1bdp+0, 0x1.7abf2ad8d5088p-57};
// Within this of 1 or 2 the series about that zero; from kStirlingFrom on Stirling's series,
// whose terms through 1/z^19 leave less than 2^-80 there.
constexpr double kNearZero = 0.2;
constexpr double kStirlingFrom = 16;
constexpr double kReflectBelow = -200;
// B_2k / (2k (2k - 1)) for k = 1..10.
constexpr double kStirling[10] = {1.0 / 12,           -1.0 / 360,         1.0 / 1260,     -1.0 / 1680,
                                  1.0 / 1188,         -691.0 / 360360,    1.0 / 156,      -3617.0 / 122400,
                                  43867.0 / 244188,   -174611.0 / 125400};

// c1 t + c[0] t^2 + ... + c[29] t^31 for |t| <= 0.2, c1 and t in double-double.
Dd series_at_zero(Dd c1, const double* c, Dd t) {
  double s = 0;
  for (int k = 29; k >= 0; k--) s = s * t.hi + c[k];
  return dd_add_d(dd_mul(c1, t), s * t.hi * t.hi);
}

// (z - 1/2) log z - z + log(2 pi)/2 + sum B_2k / (2k (2k - 1) z^(2k - 1)) for z >= 16.
Dd stirling(Dd z) {
  Dd a = dd_mul(dd_add_d(z, -0.5), log_of_dd(z));
  a = dd_add(dd_add(a, dd_neg(z)), kHalfLog2Pi);
  double w = 1 / z.hi, w2 = w * w, s = 0;
  for (int k = 9; k >= 0; k--) s = s * w2 + kStirling[k];
  return dd_add_d(a, s * w);
}

// log Gamma(x) for x > 0 in two parts.
Dd log_gamma_positive(Dd x) {
  if (abs_of(x.hi - 1) <= kNearZero) return series_at_zero(dd_neg(kEulerGamma), kLgammaNear1, dd_add_d(x, -1));
  if (abs_of(x.hi - 2) <= kNearZero) {
    return series_at_zero(dd_add_d(dd_neg(kEulerGamma), 1), kLgammaNear2, dd_add_d(x, -2));
  }
  if (x.hi >= kStirlingFrom) return stirling(x);
  // Gamma(x) = Gamma(x + n) / (x (x + 1) ... (x + n - 1))
  int n = static_cast<int>(kStirlingFrom - x.hi) + 1;
  Dd product = x;
  for (int k = 1; k < n; k++) product = dd_mul(product, dd_add_d(x, k));
  return dd_add(stirling(dd_add_d(x, n)), dd_neg(log_of_dd(product)));
}

// |sin(pi x)| for non-integer x, |x| < 2^52: x = 2j + n/2 + f exactly, |f| <= 1/4.
Dd abs_sin_pi(double x) {
  double n = round_to_integer(2 * x);
  double f = x - 0.5 * n;  // exact
  Dd r = two_prod(f, kPiHi);
  r = fast_two_sum(r.hi, r.lo + f * kPiLo);
  Dd s = sin_of_quadrant(static_cast<int>(static_cast<int64_t>(n) & 3), r);
  return s.hi < 0 ? dd_neg(s) : s;
}

}  // namespace

Dd log_gamma_dd(double x, bool* negative) {
  *negative = false;
  if (x > 0) return log_gamma_positive({x, 0});
  double ax = abs_of(x);
  // Gamma(x) has the sign (-1)^n for x in (-n, -n + 1)
  int64_t n = static_cast<int64_t>(ax) + 1;
  *negative = n & 1;
  if (x < kReflectBelow) {
    // log pi - log|sin(pi x)| - log Gamma(1 - x), Gamma(1 - x) = |x| Gamma(|x|)
    Dd a = dd_add(kLogPi, dd_neg(log_of_dd(abs_sin_pi(x))));
    return dd_add(a, dd_neg(dd_add(log_gamma_positive({ax, 0}), log_dd(ax))));
  }
  // Gamma(x) = Gamma(x + n) / (x (x + 1) ... (x + n - 1)) with x + n in (0, 1], each sum
  // exact in two parts
  Dd sum = {0, 0};
  for (int64_t k = 0; k < n; k++) {
    Dd factor = two_sum(x, static_cast<double>(k));
    sum = dd_add(sum, log_of_dd(factor.hi < 0 ? dd_neg(factor) : factor));
  }
  return dd_add(log_gamma_positive(two_sum(x, static_cast<double>(n))), dd_neg(sum));
}

}  // namespace bn::math
