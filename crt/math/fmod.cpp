// fmod(x, y) = x - n y with n = trunc(x/y), exact: the remainder of the integer significands,
// shifted up to 11 bits at a time so that each step fits 64 bits.
#include "crt/math.h"
#include "crt/math/bits.h"

using namespace bn::math;

namespace {

// |x| = significand * 2^exponent with significand < 2^53, for finite x.
struct Significand {
  uint64_t m;
  int e;
};

Significand significand_of(double x) {
  uint64_t b = bits_of(x);
  int field = static_cast<int>((b >> 52) & 0x7ff);
  uint64_t m = b & kMantissaMask;
  if (field == 0) return {m, 1 - kExponentBias - 52};  // subnormal: no implicit bit
  return {m | (1ull << 52), field - kExponentBias - 52};
}

}  // namespace

double bn_fmod(double x, double y) {
  if (is_nan(x) || is_nan(y)) return x + y;
  if (is_inf(x) || y == 0) return domain_error();
  double ax = abs_of(x), ay = abs_of(y);
  if (!(ax >= ay)) return x;  // also x = +-0 and y = +-inf
  Significand a = significand_of(ax), b = significand_of(ay);
  uint64_t r = a.m % b.m;
  for (int gap = a.e - b.e; gap > 0 && r != 0;) {
    int step = gap < 11 ? gap : 11;
    r = (r << step) % b.m;  // r < b.m < 2^53
    gap -= step;
  }
  // r 2^b.e is below |y| and on its grid, so representable: the conversion and scaling are exact
  return with_sign(mul_pow2(static_cast<double>(static_cast<int64_t>(r)), b.e), sign_bit(x));
}
