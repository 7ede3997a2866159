/* Type-generic mathematics: each real function of math.h as a macro that calls the float form
   when its floating arguments are all float and the double form otherwise (integer arguments
   count as double), chosen at compile time by C11's _Generic (which GCC and Clang accept in C99
   too). The runtime has no long double functions: a long double argument takes the double
   form, and the result is computed in double. The complex forms are not provided (the runtime
   has no complex.h). In C++ this header is math.h alone. */
#ifndef BN_LIBC_TGMATH_H
#define BN_LIBC_TGMATH_H
#include <math.h>

#ifndef __cplusplus

/* 0.0f for a float argument, 0.0 for any other: summed over the arguments, a float exactly
   when every one is. */
#define __BN_TG_REAL(x) _Generic((x), float: 0.0f, default: 0.0)
#define __BN_TG_PICK(e, fn) _Generic((e), float: fn##f, default: fn)

#define __BN_TG1(f, x) __BN_TG_PICK(__BN_TG_REAL(x), f)(x)
#define __BN_TG2(f, x, y) __BN_TG_PICK(__BN_TG_REAL(x) + __BN_TG_REAL(y), f)(x, y)
#define __BN_TG3(f, x, y, z) __BN_TG_PICK(__BN_TG_REAL(x) + __BN_TG_REAL(y) + __BN_TG_REAL(z), f)(x, y, z)
/* The type from the first argument alone; the second is an int, long, pointer or long double. */
#define __BN_TG1X(f, x, y) __BN_TG_PICK(__BN_TG_REAL(x), f)(x, y)

#define acos(x) __BN_TG1(acos, x)
#define asin(x) __BN_TG1(asin, x)
#define atan(x) __BN_TG1(atan, x)
#define acosh(x) __BN_TG1(acosh, x)
#define asinh(x) __BN_TG1(asinh, x)
#define atanh(x) __BN_TG1(atanh, x)
#define cos(x) __BN_TG1(cos, x)
#define sin(x) __BN_TG1(sin, x)
#define tan(x) __BN_TG1(tan, x)
#define cosh(x) __BN_TG1(cosh, x)
#define sinh(x) __BN_TG1(sinh, x)
#define tanh(x) __BN_TG1(tanh, x)
#define exp(x) __BN_TG1(exp, x)
#define exp2(x) __BN_TG1(exp2, x)
#define expm1(x) __BN_TG1(expm1, x)
#define log(x) __BN_TG1(log, x)
#define log10(x) __BN_TG1(log10, x)
#define log1p(x) __BN_TG1(log1p, x)
#define log2(x) __BN_TG1(log2, x)
#define logb(x) __BN_TG1(logb, x)
#define ilogb(x) __BN_TG1(ilogb, x)
#define sqrt(x) __BN_TG1(sqrt, x)
#define cbrt(x) __BN_TG1(cbrt, x)
#define fabs(x) __BN_TG1(fabs, x)
#define erf(x) __BN_TG1(erf, x)
#define erfc(x) __BN_TG1(erfc, x)
#define lgamma(x) __BN_TG1(lgamma, x)
#define tgamma(x) __BN_TG1(tgamma, x)
#define ceil(x) __BN_TG1(ceil, x)
#define floor(x) __BN_TG1(floor, x)
#define nearbyint(x) __BN_TG1(nearbyint, x)
#define rint(x) __BN_TG1(rint, x)
#define lrint(x) __BN_TG1(lrint, x)
#define llrint(x) __BN_TG1(llrint, x)
#define round(x) __BN_TG1(round, x)
#define lround(x) __BN_TG1(lround, x)
#define llround(x) __BN_TG1(llround, x)
#define trunc(x) __BN_TG1(trunc, x)

#define pow(x, y) __BN_TG2(pow, x, y)
#define atan2(x, y) __BN_TG2(atan2, x, y)
#define hypot(x, y) __BN_TG2(hypot, x, y)
#define fmod(x, y) __BN_TG2(fmod, x, y)
#define remainder(x, y) __BN_TG2(remainder, x, y)
#define copysign(x, y) __BN_TG2(copysign, x, y)
#define fdim(x, y) __BN_TG2(fdim, x, y)
#define fmax(x, y) __BN_TG2(fmax, x, y)
#define fmin(x, y) __BN_TG2(fmin, x, y)
#define nextafter(x, y) __BN_TG2(nextafter, x, y)
#define fma(x, y, z) __BN_TG3(fma, x, y, z)
#define remquo(x, y, quotient) __BN_TG_PICK(__BN_TG_REAL(x) + __BN_TG_REAL(y), remquo)(x, y, quotient)

#define frexp(x, exponent) __BN_TG1X(frexp, x, exponent)
#define ldexp(x, exponent) __BN_TG1X(ldexp, x, exponent)
#define scalbn(x, exponent) __BN_TG1X(scalbn, x, exponent)
#define scalbln(x, exponent) __BN_TG1X(scalbln, x, exponent)
#define nexttoward(x, y) __BN_TG1X(nexttoward, x, y)

#endif
#endif
