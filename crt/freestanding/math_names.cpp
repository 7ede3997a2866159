// The standard names of the mathematics functions, for the freestanding archive only.
#include "crt/math.h"

extern "C" {

// C linkage gives these their plain symbols, which the compiler may also call by itself when it
// does not expand a builtin inline, so the signatures must stay those of C.
double fabs(double x) { return bn_fabs(x); }
double copysign(double x, double y) { return bn_copysign(x, y); }
double floor(double x) { return bn_floor(x); }
double ceil(double x) { return bn_ceil(x); }
double trunc(double x) { return bn_trunc(x); }
// C has round take halves away from zero, so 2.5 becomes 3, while rint and nearbyint follow the
// current rounding mode and give 2 under the default half-to-even.
double round(double x) { return bn_round(x); }
double rint(double x) { return bn_rint(x); }
double nearbyint(double x) { return bn_nearbyint(x); }
double fmin(double x, double y) { return bn_fmin(x, y); }
double fmax(double x, double y) { return bn_fmax(x, y); }
// The remainder takes the sign of x: fmod(-7, 3) is -1, not 2.
double fmod(double x, double y) { return bn_fmod(x, y); }
// C returns the fraction and stores the whole part through the pointer, both with the sign of x:
// -2.75 gives -0.75 and -2.
double modf(double x, double* integral) { return bn_modf(x, integral); }
// C splits a finite nonzero x into a fraction of magnitude 0.5 up to 1 and a power of two: 8 gives
// 0.5 and exponent 4, which ldexp reverses.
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
// The ordinate comes first and must be passed on in that order: atan2(1, 0) is pi/2, while
// atan2(0, 1) is 0.
double atan2(double y, double x) { return bn_atan2(y, x); }
double sinh(double x) { return bn_sinh(x); }
double cosh(double x) { return bn_cosh(x); }
double tanh(double x) { return bn_tanh(x); }
double hypot(double x, double y) { return bn_hypot(x, y); }
// Unlike pow(x, 1.0 / 3), the cube root is defined for negative x: -8 gives -2.
double cbrt(double x) { return bn_cbrt(x); }

// Each float name goes to its own bn_ function ending in f, so no argument or result is widened to
// double on the way through.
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

}  // extern "C"
