#include "crt/math.h"
#include "crt/math/kernels.h"

using namespace bn::math;

namespace {

constexpr Dd kInvLn2 = {0x1.71547652b82fep+0, 0x1.777d0ffda0d24p-56};

}  // namespace

double bn_log2(double x) {
  double special;
  if (log_special_case(x, &special)) return special;
  // e + log(m)/ln2: exact integers for powers of two
  LogDd p = log_parts(x);
  Dd t = dd_mul(p.logm, kInvLn2);
  Dd s = two_sum(p.e, t.hi);
  return s.hi + (s.lo + t.lo);
}
