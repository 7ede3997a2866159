// Rounding a double-double times a power of two to one double, once, in every range.
#include "crt/math/kernels.h"

namespace bn::math {

double scale_round(Dd v, int e) {
  bool negative = v.hi < 0;
  if (negative) v = dd_neg(v);
  double y;
  if (e >= -1021 && e <= 1021) {
    y = (v.hi + v.lo) * pow2(e);  // normal and finite for v in [0.5, 4)
  } else if (e > 1021) {
    if (e > 2000) e = 2000;  // surely an overflow still
    y = (v.hi + v.lo) * 0x1p1000 * pow2(e - 1000);
    if (is_inf(y)) bn_errno = BN_ERANGE;
  } else if (e < -1022 - 60) {
    return range_zero(negative);  // below 2^-1080: rounds to zero
  } else {
    // y * 2^-1022 with y = v * 2^(e + 1022) < 4. Subnormals are spaced 2^-1074, which is
    // 2^-52 in units of y, the spacing of doubles in [1, 2): adding 1 rounds y onto the
    // subnormal grid in one step, where rounding v first and scaling after would round
    // twice.
    double s = pow2(e + 1022);
    double yh = v.hi * s, yl = v.lo * s;  // exact
    if (yh >= 1) {
      y = (yh + yl) * 0x1p-1022;
    } else {
      Dd t = fast_two_sum(1.0, yh);
      y = ((t.hi + (t.lo + yl)) - 1.0) * 0x1p-1022;
      if (y == 0) return range_zero(negative);
    }
  }
  return negative ? -y : y;
}

}  // namespace bn::math
