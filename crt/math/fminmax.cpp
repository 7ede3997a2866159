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

// Equal arguments (zeros of either sign) give y.
double bn_fmin(double x, double y) {
  if (either_signaling(x, y)) return x + y;
  if (is_nan(x)) return is_nan(y) ? x + y : y;
  if (is_nan(y)) return x;
  return x < y ? x : y;
}

double bn_fmax(double x, double y) {
  if (either_signaling(x, y)) return x + y;
  if (is_nan(x)) return is_nan(y) ? x + y : y;
  if (is_nan(y)) return x;
  return x > y ? x : y;
}
