// The mathematics functions of the library's runtime. The library calls these prefixed names;
// the freestanding build also exports them under their standard names (crt/freestanding/
// math_names.cpp).
//
// Accuracy: fabs floor ceil trunc round rint nearbyint fmod modf frexp ldexp scalbn sqrt
// copysign fmin fmax are exact (sqrt correctly rounded). exp exp2 log log2 log10 pow sin cos
// tan asin acos atan atan2 sinh cosh tanh hypot cbrt stay within 1 ulp of the correctly
// rounded result for every argument, and nearly always return it: a fast form computes the
// result with an error bound and returns it when every value within the bound rounds alike
// (then it is the correctly rounded one); the rest, about one argument in a few hundred,
// take a double-double path that rounds once (worst error near 0.51 ulp). The f forms compute
// in double and round to float.
// Rounding is to nearest; special values (signed zeros, infinities, NaNs, pow's and atan2's
// tables) are those of the C standard's Annex F.
//
// Errors are reported in bn_errno, never cleared (math_errhandling is MATH_ERRNO; no
// floating-point exception flags are promised):
//   BN_EDOM    an argument outside the domain: the result is a NaN from arguments that are
//              not NaN (log(-1), sqrt(-1), sin(inf), fmod(x, 0), pow(-8, 1/3), acos(2), ...);
//   BN_ERANGE  a pole (an exact infinity from finite arguments: log(0), pow(0, -1)), an
//              overflow (finite arguments, a result that rounds to an infinity) or an
//              underflow to zero (a nonzero result that rounds to zero). Subnormal results and
//              infinities from infinite arguments set nothing.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

double bn_fabs(double x);
double bn_copysign(double x, double y);
double bn_floor(double x);
double bn_ceil(double x);
double bn_trunc(double x);
double bn_round(double x);  // halfway cases away from zero
double bn_rint(double x);   // halfway cases to even (the rounding mode's integer)
double bn_nearbyint(double x);
double bn_fmin(double x, double y);  // a quiet NaN argument loses; y when they compare equal
double bn_fmax(double x, double y);
double bn_fmod(double x, double y);
double bn_modf(double x, double* integral);
double bn_frexp(double x, int* exponent);
double bn_ldexp(double x, int n);
double bn_scalbn(double x, int n);
double bn_sqrt(double x);

double bn_exp(double x);
double bn_exp2(double x);
double bn_log(double x);
double bn_log2(double x);
double bn_log10(double x);
double bn_pow(double x, double y);
double bn_sin(double x);
double bn_cos(double x);
double bn_tan(double x);
double bn_asin(double x);
double bn_acos(double x);
double bn_atan(double x);
double bn_atan2(double y, double x);
double bn_sinh(double x);
double bn_cosh(double x);
double bn_tanh(double x);
double bn_hypot(double x, double y);
double bn_cbrt(double x);

double bn_expm1(double x);
double bn_log1p(double x);
double bn_acosh(double x);
double bn_asinh(double x);
double bn_atanh(double x);
double bn_erf(double x);
double bn_erfc(double x);
double bn_lgamma(double x);  // sets bn_signgam to the sign of the gamma function
double bn_tgamma(double x);
double bn_fma(double x, double y, double z);  // x y + z rounded once
double bn_fdim(double x, double y);
double bn_remainder(double x, double y);
double bn_remquo(double x, double y, int* quotient);  // the quotient mod 8 (8 after rounding up), signed
double bn_nextafter(double x, double y);
double bn_nexttoward(double x, long double y);
long bn_lrint(double x);  // LONG_MIN beyond long's range, as the processor's conversion
long long bn_llrint(double x);
long bn_lround(double x);
long long bn_llround(double x);
double bn_logb(double x);
int bn_ilogb(double x);  // BN_FP_ILOGB0 for 0, BN_FP_ILOGBNAN for a NaN, INT_MAX for infinities
double bn_scalbln(double x, long n);
double bn_nan(const char* tag);

// The sign of the gamma function at lgamma's last argument; `signgam` in the freestanding build.
extern int bn_signgam;
#define BN_FP_ILOGB0 (-2147483647 - 1)
#define BN_FP_ILOGBNAN (-2147483647 - 1)

float bn_fabsf(float x);
float bn_copysignf(float x, float y);
float bn_floorf(float x);
float bn_ceilf(float x);
float bn_truncf(float x);
float bn_roundf(float x);
float bn_rintf(float x);
float bn_nearbyintf(float x);
float bn_fminf(float x, float y);
float bn_fmaxf(float x, float y);
float bn_fmodf(float x, float y);
float bn_modff(float x, float* integral);
float bn_frexpf(float x, int* exponent);
float bn_ldexpf(float x, int n);
float bn_scalbnf(float x, int n);
float bn_sqrtf(float x);

float bn_expf(float x);
float bn_exp2f(float x);
float bn_logf(float x);
float bn_log2f(float x);
float bn_log10f(float x);
float bn_powf(float x, float y);
float bn_sinf(float x);
float bn_cosf(float x);
float bn_tanf(float x);
float bn_asinf(float x);
float bn_acosf(float x);
float bn_atanf(float x);
float bn_atan2f(float y, float x);
float bn_sinhf(float x);
float bn_coshf(float x);
float bn_tanhf(float x);
float bn_hypotf(float x, float y);
float bn_cbrtf(float x);

float bn_expm1f(float x);
float bn_log1pf(float x);
float bn_acoshf(float x);
float bn_asinhf(float x);
float bn_atanhf(float x);
float bn_erff(float x);
float bn_erfcf(float x);
float bn_lgammaf(float x);
float bn_tgammaf(float x);
float bn_fmaf(float x, float y, float z);
float bn_fdimf(float x, float y);
float bn_remainderf(float x, float y);
float bn_remquof(float x, float y, int* quotient);
float bn_nextafterf(float x, float y);
float bn_nexttowardf(float x, long double y);
long bn_lrintf(float x);
long long bn_llrintf(float x);
long bn_lroundf(float x);
long long bn_llroundf(float x);
float bn_logbf(float x);
int bn_ilogbf(float x);
float bn_scalblnf(float x, long n);
float bn_nanf(const char* tag);

#ifdef __cplusplus
}
#endif
