#include <math.h>

#include "check.h"

CHECK(math_errhandling == MATH_ERRNO);
CHECK(FP_NAN != FP_NORMAL && FP_ZERO != FP_SUBNORMAL);

int freestanding_main(void) {
  double x = 0.75, whole;
  int e;
  double sum = fabs(-x) + floor(x) + ceil(x) + trunc(x) + round(x) + rint(x) + nearbyint(x);
  sum += fmin(x, 1) + fmax(x, 1) + fmod(7, x) + modf(2.5, &whole) + frexp(x, &e) + ldexp(x, 3);
  sum += scalbn(x, -2) + copysign(x, -1) + sqrt(x) + exp(x) + exp2(x) + log(x) + log2(x);
  sum += log10(x) + pow(x, 2.5) + sin(x) + cos(x) + tan(x) + asin(x) + acos(x) + atan(x);
  sum += atan2(x, -1) + sinh(x) + cosh(x) + tanh(x) + hypot(3, 4) + cbrt(27);
  float f = 0.5f, fwhole;
  float fsum = fabsf(f) + floorf(f) + ceilf(f) + truncf(f) + roundf(f) + rintf(f) + nearbyintf(f);
  fsum += fminf(f, 1) + fmaxf(f, 1) + fmodf(3, f) + modff(f, &fwhole) + frexpf(f, &e) + ldexpf(f, 1);
  fsum += scalbnf(f, 1) + copysignf(f, -1) + sqrtf(f) + expf(f) + exp2f(f) + logf(f) + log2f(f);
  fsum += log10f(f) + powf(f, 2) + sinf(f) + cosf(f) + tanf(f) + asinf(f) + acosf(f) + atanf(f);
  fsum += atan2f(f, 1) + sinhf(f) + coshf(f) + tanhf(f) + hypotf(f, f) + cbrtf(f);
  if (isnan(sum) || isinf(fsum) || !isfinite(sum) || signbit(sum) || fpclassify(sum) == FP_ZERO) return 1;
  return (int)sum + (int)fsum + (HUGE_VAL > 0) + (INFINITY > 0) + (NAN != NAN);
}
