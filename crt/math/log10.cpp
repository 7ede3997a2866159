/*
 * Scales the double-double natural logarithm by 1/ln 10, keeping the low part until the final sum.
 */
#include "crt/math.h"
#include "crt/math/kernels.h"

using namespace bn::math;

namespace {

constexpr Dd kInvLn10 = {0x1.bcb7b1526e50ep-2, 0x1.95355baaafad3p-57};

}  // namespace

double bn_log10(double x) {
  double special;
  if (log_special_case(x, &special)) return special;
  Dd t = dd_mul(log_dd(x), kInvLn10);
  return t.hi + t.lo;
}
