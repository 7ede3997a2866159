// The float forms: the double function on the widened argument, rounded to float. A double
// result is within a hair of half a double ulp, so the float is nearly always correctly
// rounded (and within 1 float ulp always); the exact functions stay exact.
#include "crt/math.h"
#include "crt/math/bits.h"

using namespace bn::math;

namespace {

// A finite nonzero double that becomes an infinity or a zero as a float is a range error.
// Kept out of line: every wrapper ends in it.
__attribute__((noinline)) float narrow(double r) {
  float f = static_cast<float>(r);
  if (r != 0 && is_finite(r) && (f == 0 || !is_finite(f))) bn_errno = BN_ERANGE;
  return f;
}

// Widening quiets a signaling NaN, which fmin and fmax must see.
bool either_signaling(float x, float y) {
  auto signaling = [](float v) {
    uint32_t b = __builtin_bit_cast(uint32_t, v);
    return (b & 0x7fffffff) > 0x7f800000 && !(b & 0x400000);
  };
  return signaling(x) || signaling(y);
}

}  // namespace

float bn_fabsf(float x) { return static_cast<float>(bn_fabs(x)); }
float bn_copysignf(float x, float y) { return static_cast<float>(bn_copysign(x, y)); }
float bn_floorf(float x) { return static_cast<float>(bn_floor(x)); }
float bn_ceilf(float x) { return static_cast<float>(bn_ceil(x)); }
float bn_truncf(float x) { return static_cast<float>(bn_trunc(x)); }
float bn_roundf(float x) { return static_cast<float>(bn_round(x)); }
float bn_rintf(float x) { return static_cast<float>(bn_rint(x)); }
float bn_nearbyintf(float x) { return static_cast<float>(bn_nearbyint(x)); }
float bn_fminf(float x, float y) { return either_signaling(x, y) ? x + y : static_cast<float>(bn_fmin(x, y)); }
float bn_fmaxf(float x, float y) { return either_signaling(x, y) ? x + y : static_cast<float>(bn_fmax(x, y)); }
float bn_fmodf(float x, float y) { return static_cast<float>(bn_fmod(x, y)); }
float bn_frexpf(float x, int* exponent) { return static_cast<float>(bn_frexp(x, exponent)); }
float bn_ldexpf(float x, int n) { return narrow(bn_ldexp(x, n)); }
float bn_scalbnf(float x, int n) { return narrow(bn_scalbn(x, n)); }

float bn_modff(float x, float* integral) {
  double i;
  float f = static_cast<float>(bn_modf(x, &i));
  *integral = static_cast<float>(i);
  return f;
}

float bn_sqrtf(float x) {
  if (x < 0) return static_cast<float>(domain_error());
  float r;
  __asm__("sqrtss %1, %0" : "=x"(r) : "x"(x));
  return r;
}

float bn_expf(float x) { return narrow(bn_exp(x)); }
float bn_exp2f(float x) { return narrow(bn_exp2(x)); }
float bn_logf(float x) { return narrow(bn_log(x)); }
float bn_log2f(float x) { return narrow(bn_log2(x)); }
float bn_log10f(float x) { return narrow(bn_log10(x)); }
float bn_powf(float x, float y) { return narrow(bn_pow(x, y)); }
float bn_sinf(float x) { return narrow(bn_sin(x)); }
float bn_cosf(float x) { return narrow(bn_cos(x)); }
float bn_tanf(float x) { return narrow(bn_tan(x)); }
float bn_asinf(float x) { return narrow(bn_asin(x)); }
float bn_acosf(float x) { return narrow(bn_acos(x)); }
float bn_atanf(float x) { return narrow(bn_atan(x)); }
float bn_atan2f(float y, float x) { return narrow(bn_atan2(y, x)); }
float bn_sinhf(float x) { return narrow(bn_sinh(x)); }
float bn_coshf(float x) { return narrow(bn_cosh(x)); }
float bn_tanhf(float x) { return narrow(bn_tanh(x)); }
float bn_hypotf(float x, float y) { return narrow(bn_hypot(x, y)); }
float bn_cbrtf(float x) { return narrow(bn_cbrt(x)); }
