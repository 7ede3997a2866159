// The arctangent core: atan(a) = atan(c) + atan(t), c = i/16 the nearest 16th to a and
// t = (a - c)/(1 + a c), |t| <= 1/32 (a hair more), from its Taylor series.
#include "crt/math/kernels.h"

namespace bn::math {

// atan(i/16) for i = 1..16 as hi, lo: 16 entries of 16 bytes.
const double kAtanTable[16][2] = {
    {0x1.ff55bb72cfdeap-5, -0x1.c934d86d23f1dp-60}, {0x1.fd5ba9aac2f6ep-4, -0x1.cd37686760c17p-59},
    {0x1.7b97b4bce5b02p-3, 0x1.347b0b4f881cap-58},  {0x1.f5b75f92c80ddp-3, 0x1.8ab6e3cf7afbdp-57},
    {0x1.362773707ebccp-2, -0x1.963a544b672d8p-57}, {0x1.6f61941e4def1p-2, -0x1.c63aae6f6e918p-56},
    {0x1.a64eec3cc23fdp-2, -0x1.24dec1b50b7ffp-56}, {0x1.dac670561bb4fp-2, 0x1.a2b7f222f65e2p-56},
    {0x1.0657e94db30d0p-1, -0x1.d5b495f6349e6p-56}, {0x1.1e00babdefeb4p-1, -0x1.928df287a668fp-58},
    {0x1.345f01cce37bbp-1, 0x1.1021137c71102p-55},  {0x1.4978fa3269ee1p-1, 0x1.2419a87f2a458p-56},
    {0x1.5d58987169b18p-1, 0x1.0028e4bc5e7cap-57},  {0x1.700a7c5784634p-1, -0x1.8c34d25aadef6p-56},
    {0x1.819d0b7158a4dp-1, -0x1.bf76229d3b917p-56}, {0x1.921fb54442d18p-1, 0x1.1a62633145c07p-55},
};

Dd atan_ratio(Dd y, Dd x) {
  // atan(y/x) = pi/2 - atan(x/y) when y > x; then with a = y/x in [0, 1] and c = i/16 the
  // nearest 16th, atan(a) = atan(c) + atan(t), t = (a - c)/(1 + a c) = (y - c x)/(x + c y):
  // one division, and y - c x loses nothing (c x is exact in two parts, its high part within
  // a factor of 2 of y).
  bool steep = y.hi > x.hi;
  if (steep) {
    Dd s = y;
    y = x;
    x = s;
  }
  int i = static_cast<int>(y.hi / x.hi * 16 + 0.5);
  double c = i * (1.0 / 16);
  Dd cx = two_prod(c, x.hi), cy = two_prod(c, y.hi);
  Dd num = two_sum(y.hi - cx.hi, (y.lo - cx.lo) - c * x.lo);
  Dd den = two_sum(x.hi, cy.hi);
  den = fast_two_sum(den.hi, den.lo + (cy.lo + x.lo + c * y.lo));
  Dd t = dd_div(num, den);
  // atan(t) = t - t^3/3 + ... + t^13/13; the next term is below 2^-74 of t.
  double z = t.hi * t.hi;
  double tail = t.hi * z *
                (-1.0 / 3 + z * (1.0 / 5 + z * (-1.0 / 7 + z * (1.0 / 9 + z * (-1.0 / 11 + z * (1.0 / 13))))));
  Dd base = i > 0 ? Dd{kAtanTable[i - 1][0], kAtanTable[i - 1][1]} : Dd{0, 0};
  Dd s = two_sum(base.hi, t.hi);
  Dd a = fast_two_sum(s.hi, s.lo + (base.lo + t.lo + tail));
  if (!steep) return a;
  s = two_sum(kPiOver2Hi, -a.hi);
  return fast_two_sum(s.hi, s.lo + (kPiOver2Lo - a.lo));
}

Dd sqrt_one_minus_square(double x) {
  Dd p = two_prod(x, x);
  Dd w = two_sum(1.0, -p.hi);
  return dd_sqrt(two_sum(w.hi, w.lo - p.lo));
}

}  // namespace bn::math
