/* The type-generic macros pick the float form for float arguments and the double form for
   double and integer ones, mixed arguments as the usual conversions would (integers as
   double); checked on the result types at compile time, then called. */
#include <tgmath.h>

#include "check.h"

#ifndef __cplusplus
#define IS_FLOAT(e) _Generic((e), float: 1, default: 0)
#define IS_DOUBLE(e) _Generic((e), double: 1, default: 0)

CHECK(IS_FLOAT(sin(1.0f)) && IS_DOUBLE(sin(1.0)) && IS_DOUBLE(sin(1)));
CHECK(IS_FLOAT(pow(2.0f, 0.5f)) && IS_DOUBLE(pow(2.0f, 0.5)) && IS_DOUBLE(pow(2.0f, 2)));
CHECK(IS_FLOAT(fma(1.0f, 2.0f, 3.0f)) && IS_DOUBLE(fma(1.0f, 2.0f, 3.0)));
CHECK(IS_FLOAT(ldexp(1.0f, 3)) && IS_DOUBLE(ldexp(1, 3)) && IS_FLOAT(nexttoward(1.0f, 2.0L)));
CHECK(IS_DOUBLE(sqrt(2.0L)) && sizeof(ilogb(1.0f)) == sizeof(int) && sizeof(lround(1.0f)) == sizeof(long));
#endif

int freestanding_main(void) {
  float f = 0.5f;
  double x = 0.75;
  int e, q;
  float fsum = sin(f) + cos(f) + tan(f) + asin(f) + acos(f) + atan(f) + atan2(f, f) + sinh(f) + cosh(f);
  fsum += tanh(f) + asinh(f) + acosh(1 + f) + atanh(f) + exp(f) + exp2(f) + expm1(f) + log(f) + log2(f);
  fsum += log10(f) + log1p(f) + logb(f) + pow(f, f) + sqrt(f) + cbrt(f) + hypot(f, f) + fabs(f) + erf(f);
  fsum += erfc(f) + lgamma(f) + tgamma(f) + ceil(f) + floor(f) + trunc(f) + round(f) + rint(f);
  fsum += nearbyint(f) + fmod(f, f) + remainder(f, f) + remquo(f, f, &q) + copysign(f, f) + fdim(f, f);
  fsum += fmax(f, f) + fmin(f, f) + fma(f, f, f) + nextafter(f, 1.0f) + nexttoward(f, 1.0L);
  fsum += frexp(f, &e) + ldexp(f, 2) + scalbn(f, 2) + scalbln(f, 2L);
  double sum = sin(x) + pow(x, 2) + atan2(x, 1) + fma(x, x, 1) + ldexp(x, 1) + (double)(ilogb(x) + lrint(x));
  sum += (double)(llrint(x) + lround(x) + llround(x) + lrint(f));
  return (int)sum + (int)fsum;
}
