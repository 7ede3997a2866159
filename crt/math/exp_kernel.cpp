// The exponential core: exp(x) = 2^(k/32) * exp(r), x = k ln2/32 + r, |r| <= ln2/64, with
// 2^(j/32) from the fast forms' table of 2^(j/128) (every fourth entry) and exp(r) - 1 from its
// Taylor series.
#include "crt/math/fast.h"
#include "crt/math/kernels.h"

namespace bn::math {

namespace {

constexpr double kThirtyTwoOverLn2 = 0x1.71547652b82fep+5;
// ln2/32 with 37 significant bits, so k * hi is exact for |k| < 2^16, and the rest.
constexpr double kLn2Over32Hi = 0x1.62e42fefa0000p-6;
constexpr double kLn2Over32Lo = 0x1.cf79abc9e3b3ap-45;

}  // namespace

ScaledDd exp_reduced(int k, Dd r) {
  int j = k & 31;
  int e = (k - j) / 32;
  double th = kExp2Fine[4 * j][0], tl = kExp2Fine[4 * j][1];
  double rh = r.hi, rl = r.lo;
  // exp(r) - 1 = r + q: q = r^2/2 + ... + r^7/7!; the next term is below 2^-67 for |r| <= ln2/64.
  double q = rh * rh *
             (0.5 + rh * (1.0 / 6 + rh * (1.0 / 24 + rh * (1.0 / 120 + rh * (1.0 / 720 + rh * (1.0 / 5040))))));
  // (th + tl)(1 + rh + rl + q): th * rh exactly, the rest as a small correction.
  Dd a = two_prod(th, rh);
  Dd s = fast_two_sum(th, a.hi);
  s.lo += a.lo + tl * (1 + rh) + th * (rl + rh * rl + q);
  return {fast_two_sum(s.hi, s.lo), e};
}

ScaledDd exp_dd(double hi, double lo) {
  double kd = round_to_integer(hi * kThirtyTwoOverLn2);
  Dd r = two_sum(hi, -kd * kLn2Over32Hi);
  r = two_sum(r.hi, r.lo + (lo - kd * kLn2Over32Lo));
  return exp_reduced(static_cast<int>(kd), r);
}

Dd exp_moderate(double x) {
  ScaledDd p = exp_dd(x, 0);
  double scale = pow2(p.e);
  return {p.v.hi * scale, p.v.lo * scale};
}

}  // namespace bn::math
