// pow's fast form: log|x| from log_reduce's table to r^9 in two parts, y log|x| in two parts,
// and the exponential of those from exp_fast_reduced.
#pragma once
#include "crt/math/exp_fast.h"
#include "crt/math/log_fast.h"

namespace bn::math {

// pow_fast's bound. log|x| = H + L is off by at most 2^-51.5 |r|^3 (the evaluation of r^3
// kPowLogPoly with |kPowLogPoly| < 0.34, a few roundings of 2^-53 each, two a step without a
// fused multiply-add; its first coefficient's rounding, 2^-55.5; its fit, 2^-58.2) plus, where x
// is away from 1, 2^-87 from e ln2 and logc_lo; y (H + L) = T + Tl adds 2^-104 |T|. With
// |y| <= 708 / |log x| that is |y| 2^-51.5 |r|^3 + 2^-72.5 on the exponential's argument, or on
// its value in [0.99, 2.01) |y| 2^-50.5 |r|^3 + 2^-71.4, beside kExpFastError.
constexpr double kPowCubeError = 0x1.8p-51;
constexpr double kPowError = kExpFastError + 0x1p-71;

// log|x| as H + L with |L| <= ulp(H)/2, for the bits ix of a positive normal |x|; cube = r^3.
template <typename Ops>
BN_MATH_INLINE Dd pow_log(uint64_t ix, double* cube) {
  LogReduced q = log_reduce<Ops>(ix);
  double r = q.r;
  Dd s = fast_two_sum(Ops::mul_add(q.ed, kLn2Hi42, q.t->logc_hi), r);  // as in log_fast
  Dd u = Ops::mul_add_split(-0.5 * r, r, s.hi);  // s.hi - r^2/2 in two parts
  double r2 = r * r;
  double r3 = r * r2;
  const double* c = kPowLogPoly;
  // in Estrin's order: the exponential waits on it
  double r4 = r2 * r2;
  double p = Ops::mul_add(r4, Ops::mul_add(r2, c[6], Ops::mul_add(r, c[5], c[4])),
                          Ops::mul_add(r2, Ops::mul_add(r, c[3], c[2]), Ops::mul_add(r, c[1], c[0])));
  double low = (s.lo + u.lo) + Ops::mul_add(q.ed, kLn2Lo42, q.t->logc_lo);
  if constexpr (!Ops::kFused) low += log_low_part(r, r2, q.rl);
  *cube = r3;
  return fast_two_sum(u.hi, Ops::mul_add(r3, p, low));
}

// pow(|x|, y) = (e.hi + e.lo) 2^e.e within err 2^e.e, for the bits ix of a positive normal
// |x| and y log|x| = t (a hair more) below 708.
struct PowFast {
  ExpFast e;
  double err, t;
};

template <typename Ops>
BN_MATH_INLINE PowFast pow_fast(uint64_t ix, double y) {
  double r3;
  Dd l = pow_log<Ops>(ix, &r3);
  Dd t = Ops::mul_exact(y, l.hi);
  ExpReduced q = exp_reduce<Ops>(t.hi);
  ExpFast e = exp_fast_reduced<Ops>(q.k, q.r, q.rl + Ops::mul_add(y, l.lo, t.lo));
  return {e, Ops::mul_add(__builtin_fabs(y) * kPowCubeError, __builtin_fabs(r3), kPowError), t.hi};
}

}  // namespace bn::math
