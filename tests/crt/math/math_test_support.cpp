#include "tests/crt/math/math_test_support.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace mathtest {

int64_t scaled(int64_t count) {
#if defined(__SANITIZE_ADDRESS__)
  count = count / 20 > 1000 ? count / 20 : 1000;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  count = count / 20 > 1000 ? count / 20 : 1000;
#endif
#endif
  if (const char* scale = std::getenv("BN_MATH_TEST_SCALE")) count = static_cast<int64_t>(count * std::atof(scale));
  return count;
}

uint64_t bits_of(double x) {
  uint64_t b;
  std::memcpy(&b, &x, sizeof b);
  return b;
}

double from_bits(uint64_t b) {
  double x;
  std::memcpy(&x, &b, sizeof x);
  return x;
}

uint32_t float_bits(float x) {
  uint32_t b;
  std::memcpy(&b, &x, sizeof b);
  return b;
}

float float_from_bits(uint32_t b) {
  float x;
  std::memcpy(&x, &b, sizeof x);
  return x;
}

double bits_between(Rng& rng, double lo, double hi) {
  uint64_t a = bits_of(lo), b = bits_of(hi);
  return from_bits(a + rng.bits() % (b - a + 1));
}

double linear(Rng& rng, double lo, double hi) {
  double x = lo + (hi - lo) * rng.unit();
  return x < hi ? x : lo;
}

double random_sign(Rng& rng, double x) { return rng.coin() ? -x : x; }

double ulps_away(double x, int64_t n) {
  for (; n > 0; n--) x = std::nextafter(x, INFINITY);
  for (; n < 0; n++) x = std::nextafter(x, -INFINITY);
  return x;
}

std::string hex(double x) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%a", x);
  return buf;
}

#ifdef BN_HAVE_MPFR

namespace {

// error = |got - exact| / 2^ulp_exponent, with got and exact both finite
double scaled_difference(double got, mpfr_srcptr exact, long ulp_exponent) {
  Exact d(256);
  mpfr_set_d(d.get(), got, MPFR_RNDN);
  mpfr_sub(d.get(), d.get(), exact, MPFR_RNDN);
  mpfr_mul_2si(d.get(), d.get(), -ulp_exponent, MPFR_RNDN);
  return std::fabs(mpfr_get_d(d.get(), MPFR_RNDN));
}

// The error of a result in a format with `digits` significand bits and smallest normal
// exponent min_exponent (MPFR's convention: a value in [2^(e-1), 2^e) has exponent e).
double format_ulp_error(double got, bool got_is_rounded_inf, mpfr_srcptr exact, double rounded, int digits,
                        long min_exponent) {
  bool got_nan = std::isnan(got), exact_nan = mpfr_nan_p(exact);
  if (got_nan || exact_nan) return got_nan == exact_nan ? 0 : 1e9;
  if (std::isinf(got)) return got == rounded && got_is_rounded_inf ? 0 : 1e9;
  if (mpfr_inf_p(exact)) return 1e9;
  if (mpfr_zero_p(exact)) return got == 0 ? 0 : 1e9;
  long e = mpfr_get_exp(exact);
  if (e < min_exponent) e = min_exponent;
  return scaled_difference(got, exact, e - digits);
}

}  // namespace

double correctly_rounded(mpfr_srcptr exact) { return mpfr_get_d(exact, MPFR_RNDN); }

float correctly_rounded_float(mpfr_srcptr exact) { return mpfr_get_flt(exact, MPFR_RNDN); }

double ulp_error(double got, mpfr_srcptr exact) {
  double rounded = correctly_rounded(exact);
  return format_ulp_error(got, std::isinf(rounded), exact, rounded, 53, -1021);
}

double ulp_error_float(float got, mpfr_srcptr exact) {
  float rounded = correctly_rounded_float(exact);
  return format_ulp_error(got, std::isinf(rounded), exact, rounded, 24, -125);
}

#endif

}  // namespace mathtest
