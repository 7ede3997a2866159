#include "crt/math.h"
#include "crt/math/bits.h"

using namespace bn::math;

namespace {

// The double next to x in the direction of the sign: an overflow to an infinity, and a
// subnormal or zero result from a nonzero x, are range errors (as the C library reports them).
double step_from(double x, bool up) {
  uint64_t b = bits_of(x);
  if (x == 0) {
    b = 1;  // the smallest subnormal, of the direction's sign
    if (!up) b |= kSignBit;
  } else {
    b += up != sign_bit(x) ? 1 : -1;  // the magnitude grows towards the direction away from zero
  }
  double r = from_bits(b);
  if (is_inf(r) || (exponent_field(r) == 0 && x != 0)) bn_errno = BN_ERANGE;
  return r;
}

}  // namespace

double bn_nextafter(double x, double y) {
  if (is_nan(x) || is_nan(y)) return x + y;
  if (x == y) return y;
  return step_from(x, y > x);
}

double bn_nexttoward(double x, long double y) {
  if (is_nan(x) || y != y) return static_cast<double>(x + y);
  if (x == y) return static_cast<double>(y);
  return step_from(x, y > x);
}
