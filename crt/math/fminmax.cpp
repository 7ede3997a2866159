#include "crt/math.h"
#include "crt/math/bits.h"

using namespace bn::math;

namespace {

// A quiet NaN argument loses to a number; a signaling one makes the result a NaN, as IEEE
// 754's minNum and maxNum have it.
bool either_signaling(double x, double y) {
  auto signaling = [](double v) { return is_nan(v) && !(bits_of(v) & (1ull << 51)); };
  return signaling(x) || signaling(y);
}

}  // namespace

// Zeros are ordered, -0 below +0, as Annex F recommends: equal arguments differ only in the
// sign of a zero, and the sign bits decide (either set for fmin, both for fmax).
double bn_fmin(double x, double y) {
  if (either_signaling(x, y)) return x + y;
  if (is_nan(x)) return is_nan(y) ? x + y : y;
  if (is_nan(y)) return x;
  if (x == y) return from_bits(bits_of(x) | bits_of(y));
  return x < y ? x : y;
}

double bn_fmax(double x, double y) {
  if (either_signaling(x, y)) return x + y;
  if (is_nan(x)) return is_nan(y) ? x + y : y;
  if (is_nan(y)) return x;
  if (x == y) return from_bits(bits_of(x) & bits_of(y));
  return x > y ? x : y;
}
