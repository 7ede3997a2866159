// The float forms: the double function on the widened argument, rounded to float. A double
// result is within a hair of half a double ulp, so the float is nearly always correctly
// rounded (and within 1 float ulp always); the exact functions stay exact.
#include "crt/math.h"
#include "crt/math/dd.h"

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

float bn_expm1f(float x) { return narrow(bn_expm1(x)); }
float bn_log1pf(float x) { return narrow(bn_log1p(x)); }
float bn_acoshf(float x) { return narrow(bn_acosh(x)); }
float bn_asinhf(float x) { return narrow(bn_asinh(x)); }
float bn_atanhf(float x) { return narrow(bn_atanh(x)); }
float bn_erff(float x) { return narrow(bn_erf(x)); }
float bn_erfcf(float x) { return narrow(bn_erfc(x)); }
float bn_lgammaf(float x) { return narrow(bn_lgamma(x)); }
float bn_tgammaf(float x) { return narrow(bn_tgamma(x)); }
float bn_remainderf(float x, float y) { return static_cast<float>(bn_remainder(x, y)); }
float bn_remquof(float x, float y, int* quotient) { return static_cast<float>(bn_remquo(x, y, quotient)); }
long bn_lrintf(float x) { return bn_lrint(x); }
long long bn_llrintf(float x) { return bn_llrint(x); }
long bn_lroundf(float x) { return bn_lround(x); }
long long bn_llroundf(float x) { return bn_llround(x); }
float bn_logbf(float x) { return static_cast<float>(bn_logb(x)); }
int bn_ilogbf(float x) { return bn_ilogb(x); }
float bn_scalblnf(float x, long n) { return narrow(bn_scalbln(x, n)); }

float bn_fdimf(float x, float y) {
  if (x != x || y != y) return x + y;
  if (!(x > y)) return 0.0f;
  float d = x - y;  // one float rounding
  if (d - d != 0 && x - x == 0 && y - y == 0) bn_errno = BN_ERANGE;  // finite arguments, infinite result
  return d;
}

// x y + z: the product is exact in double and the sum exact in two parts; rounding that to odd
// (the low bit set when anything was lost) lets the one rounding to float come out right.
float bn_fmaf(float x, float y, float z) {
  double p = static_cast<double>(x) * y;
  if (!is_finite(p) || !is_finite(z)) return static_cast<float>(p + z);
  bn::math::Dd s = bn::math::two_sum(p, z);
  uint64_t b = bits_of(s.hi);
  if (s.lo != 0 && !(b & 1)) b += (s.lo > 0) == (s.hi > 0) ? 1 : -1;
  return static_cast<float>(from_bits(b));
}

// The float next to x towards y; the range errors as nextafter's.
float bn_nextafterf(float x, float y) {
  if (x != x || y != y) return x + y;
  if (x == y) return y;
  uint32_t b = __builtin_bit_cast(uint32_t, x);
  if (x == 0) b = y > 0 ? 1 : 0x80000001u;
  else b += (y > x) == !(b >> 31) ? 1 : -1;
  float r = __builtin_bit_cast(float, b);
  if ((b & 0x7f800000u) == 0x7f800000u || ((b & 0x7f800000u) == 0 && x != 0)) bn_errno = BN_ERANGE;
  return r;
}

float bn_nexttowardf(float x, long double y) {
  if (x != x || y != y) return static_cast<float>(x + y);
  if (x == y) return static_cast<float>(y);
  return bn_nextafterf(x, y > x ? __builtin_inff() : -__builtin_inff());
}
