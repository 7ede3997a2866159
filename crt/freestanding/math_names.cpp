// The standard names of the mathematics functions, for the freestanding archive only: the
// definitions of crt/include/math.h's declarations.
#include "crt/include/math.h"
#include "crt/math.h"

extern "C" {

double fabs(double x) { return bn_fabs(x); }
double copysign(double x, double y) { return bn_copysign(x, y); }
double floor(double x) { return bn_floor(x); }
double ceil(double x) { return bn_ceil(x); }
double trunc(double x) { return bn_trunc(x); }
double round(double x) { return bn_round(x); }
double rint(double x) { return bn_rint(x); }
double nearbyint(double x) { return bn_nearbyint(x); }
double fmin(double x, double y) { return bn_fmin(x, y); }
double fmax(double x, double y) { return bn_fmax(x, y); }
double fmod(double x, double y) { return bn_fmod(x, y); }
double modf(double x, double* integral) { return bn_modf(x, integral); }
double frexp(double x, int* exponent) { return bn_frexp(x, exponent); }
double ldexp(double x, int n) { return bn_ldexp(x, n); }
double scalbn(double x, int n) { return bn_scalbn(x, n); }
double sqrt(double x) { return bn_sqrt(x); }
double exp(double x) { return bn_exp(x); }
double exp2(double x) { return bn_exp2(x); }
double log(double x) { return bn_log(x); }
double log2(double x) { return bn_log2(x); }
double log10(double x) { return bn_log10(x); }
double pow(double x, double y) { return bn_pow(x, y); }
double sin(double x) { return bn_sin(x); }
double cos(double x) { return bn_cos(x); }
double tan(double x) { return bn_tan(x); }
double asin(double x) { return bn_asin(x); }
double acos(double x) { return bn_acos(x); }
double atan(double x) { return bn_atan(x); }
double atan2(double y, double x) { return bn_atan2(y, x); }
double sinh(double x) { return bn_sinh(x); }
double cosh(double x) { return bn_cosh(x); }
double tanh(double x) { return bn_tanh(x); }
double hypot(double x, double y) { return bn_hypot(x, y); }
double cbrt(double x) { return bn_cbrt(x); }
double expm1(double x) { return bn_expm1(x); }
double log1p(double x) { return bn_log1p(x); }
double acosh(double x) { return bn_acosh(x); }
double asinh(double x) { return bn_asinh(x); }
double atanh(double x) { return bn_atanh(x); }
double erf(double x) { return bn_erf(x); }
double erfc(double x) { return bn_erfc(x); }
double lgamma(double x) { return bn_lgamma(x); }
double tgamma(double x) { return bn_tgamma(x); }
double fma(double x, double y, double z) { return bn_fma(x, y, z); }
double fdim(double x, double y) { return bn_fdim(x, y); }
double remainder(double x, double y) { return bn_remainder(x, y); }
double remquo(double x, double y, int* quotient) { return bn_remquo(x, y, quotient); }
double nextafter(double x, double y) { return bn_nextafter(x, y); }
double nexttoward(double x, long double y) { return bn_nexttoward(x, y); }
long lrint(double x) { return bn_lrint(x); }
long long llrint(double x) { return bn_llrint(x); }
long lround(double x) { return bn_lround(x); }
long long llround(double x) { return bn_llround(x); }
double logb(double x) { return bn_logb(x); }
int ilogb(double x) { return bn_ilogb(x); }
double scalbln(double x, long n) { return bn_scalbln(x, n); }
double nan(const char* tag) { return bn_nan(tag); }

float fabsf(float x) { return bn_fabsf(x); }
float copysignf(float x, float y) { return bn_copysignf(x, y); }
float floorf(float x) { return bn_floorf(x); }
float ceilf(float x) { return bn_ceilf(x); }
float truncf(float x) { return bn_truncf(x); }
float roundf(float x) { return bn_roundf(x); }
float rintf(float x) { return bn_rintf(x); }
float nearbyintf(float x) { return bn_nearbyintf(x); }
float fminf(float x, float y) { return bn_fminf(x, y); }
float fmaxf(float x, float y) { return bn_fmaxf(x, y); }
float fmodf(float x, float y) { return bn_fmodf(x, y); }
float modff(float x, float* integral) { return bn_modff(x, integral); }
float frexpf(float x, int* exponent) { return bn_frexpf(x, exponent); }
float ldexpf(float x, int n) { return bn_ldexpf(x, n); }
float scalbnf(float x, int n) { return bn_scalbnf(x, n); }
float sqrtf(float x) { return bn_sqrtf(x); }
float expf(float x) { return bn_expf(x); }
float exp2f(float x) { return bn_exp2f(x); }
float logf(float x) { return bn_logf(x); }
float log2f(float x) { return bn_log2f(x); }
float log10f(float x) { return bn_log10f(x); }
float powf(float x, float y) { return bn_powf(x, y); }
float sinf(float x) { return bn_sinf(x); }
float cosf(float x) { return bn_cosf(x); }
float tanf(float x) { return bn_tanf(x); }
float asinf(float x) { return bn_asinf(x); }
float acosf(float x) { return bn_acosf(x); }
float atanf(float x) { return bn_atanf(x); }
float atan2f(float y, float x) { return bn_atan2f(y, x); }
float sinhf(float x) { return bn_sinhf(x); }
float coshf(float x) { return bn_coshf(x); }
float tanhf(float x) { return bn_tanhf(x); }
float hypotf(float x, float y) { return bn_hypotf(x, y); }
float cbrtf(float x) { return bn_cbrtf(x); }
float expm1f(float x) { return bn_expm1f(x); }
float log1pf(float x) { return bn_log1pf(x); }
float acoshf(float x) { return bn_acoshf(x); }
float asinhf(float x) { return bn_asinhf(x); }
float atanhf(float x) { return bn_atanhf(x); }
float erff(float x) { return bn_erff(x); }
float erfcf(float x) { return bn_erfcf(x); }
float lgammaf(float x) { return bn_lgammaf(x); }
float tgammaf(float x) { return bn_tgammaf(x); }
float fmaf(float x, float y, float z) { return bn_fmaf(x, y, z); }
float fdimf(float x, float y) { return bn_fdimf(x, y); }
float remainderf(float x, float y) { return bn_remainderf(x, y); }
float remquof(float x, float y, int* quotient) { return bn_remquof(x, y, quotient); }
float nextafterf(float x, float y) { return bn_nextafterf(x, y); }
float nexttowardf(float x, long double y) { return bn_nexttowardf(x, y); }
long lrintf(float x) { return bn_lrintf(x); }
long long llrintf(float x) { return bn_llrintf(x); }
long lroundf(float x) { return bn_lroundf(x); }
long long llroundf(float x) { return bn_llroundf(x); }
float logbf(float x) { return bn_logbf(x); }
int ilogbf(float x) { return bn_ilogbf(x); }
float scalblnf(float x, long n) { return bn_scalblnf(x, n); }
float nanf(const char* tag) { return bn_nanf(tag); }

}  // extern "C"
