// The logarithm of the fast forms: x = 2^e m, m in [sqrt(1/2), sqrt(2)), invc = RN(128/i) for
// the nearest i/128 to m, and log(x) = e ln2 + log(1/invc) + log(1 + r) with r = m invc - 1,
// |r| <= 1/182, exact in two parts. Used by log, log2, log10 and pow.
#pragma once
#include "crt/math/fast.h"
#include "crt/math/kernels.h"

namespace bn::math {

constexpr int kLogFineFirst = 91;
constexpr uint64_t kSqrt2MantissaField = 0x6a09e667f3bcdull;  // mantissa field of sqrt(2)
// Relative error of log_fast's hi + lo: |log x| >= 2^-8 but where m is nearest 1 (there the
// relative error is that of the series), and every rounding in lo is below 2^-76 of it.
constexpr double kLogFastError = 0x1p-66;

inline bool is_positive_normal(uint64_t ix) { return ix - (1ull << 52) < kExponentMask - (1ull << 52); }

// log(x) as hi + lo (|lo| below 2^-15 |hi|) for a positive normal x, ix its bits.
template <typename Ops>
BN_MATH_INLINE Dd log_fast(uint64_t ix) {
  uint64_t mantissa = ix & kMantissaMask;
  uint64_t above = mantissa >= kSqrt2MantissaField;  // m = 1.mantissa / 2, e one more
  int e = static_cast<int>(ix >> 52) - kExponentBias + static_cast<int>(above);
  double m = from_bits(mantissa | (static_cast<uint64_t>(kExponentBias - above) << 52));
  // i = round(m 128) from the top mantissa bits: 7 of them below sqrt(2), 6 above (m halved)
  int i = static_cast<int>((((mantissa >> (44 + above)) + 1) >> 1) + (128u >> above));
  const double* t = kLogFine[i - kLogFineFirst];
  Dd p = Ops::mul_exact(m, t[0]);
  double r = p.hi - 1, rl = p.lo;  // p.hi - 1 is exact: p.hi lies in [1/2, 2]
  Dd sq = Ops::mul_exact(r, r);
  double r2 = sq.hi, r4 = r2 * r2;
  // e ln2 + log(1/invc) + r - r^2/2 in three exact sums: each first term is zero or outweighs
  // the second (|log(1/invc)| >= 2^-7.1 > |r| but where invc = 1, and |e ln2| > 0.69).
  double ed = e;
  Dd a = fast_two_sum(ed * kLn2Hi42, t[1]);  // ed * kLn2Hi42 is exact
  Dd b = fast_two_sum(a.hi, r);
  Dd c = fast_two_sum(b.hi, -0.5 * sq.hi);
  // log(1 + r) - r + r^2/2 = r^3/3 - r^4/4 + ... + r^9/9; the next term is below 2^-70 of r.
  // In Estrin's order: -r^3 (-1/3 + r/4 - r^2/5 ... - r^6/9).
  double s = Ops::mul_add(r2, -1.0 / 9, Ops::mul_add(r, 1.0 / 8, -1.0 / 7));
  s = Ops::mul_add(r4, s, Ops::mul_add(r2, Ops::mul_add(r, 1.0 / 6, -1.0 / 5), Ops::mul_add(r, 1.0 / 4, -1.0 / 3)));
  double cube = -(r * r2) * s;
  // log(1 + r + rl) = log(1 + r) + rl (1 - r + r^2) to 2^-78 (rl is up to 2^-54).
  double small = ((a.lo + b.lo) + c.lo) + (Ops::mul_add(ed, kLn2Lo42, t[2]) - 0.5 * sq.lo) + Ops::mul_add(rl, r2 - r, rl);
  return {c.hi, small + cube};
}

}  // namespace bn::math
