// The rounding conversions to integers. Beyond the range of long (NaN and the infinities too)
// the result is LONG_MIN, as the processor's conversion gives, and nothing is reported.
#include "crt/math.h"
#include "crt/math/bits.h"

using namespace bn::math;

namespace {

constexpr double kTwoTo63 = 0x1p63;

long long to_integer(double integral) {
  if (!(integral >= -kTwoTo63 && integral < kTwoTo63)) return -0x7fffffffffffffffll - 1;
  return static_cast<long long>(integral);
}

}  // namespace

long bn_lrint(double x) { return to_integer(bn_rint(x)); }
long long bn_llrint(double x) { return to_integer(bn_rint(x)); }
long bn_lround(double x) { return to_integer(bn_round(x)); }
long long bn_llround(double x) { return to_integer(bn_round(x)); }
