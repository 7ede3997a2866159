// The float forms: the exact ones bit for bit against glibc's, the others within 1 float ulp
// of MPFR's value over random floats, and float overflow and underflow reported as ERANGE.
#include <cerrno>
#include <cmath>

#include <gtest/gtest.h>

#include "crt/errno.h"
#include "crt/math.h"
#include "tests/crt/math/math_test_support.h"

namespace {

using namespace mathtest;

bool same(float a, float b) { return (std::isnan(a) && std::isnan(b)) || float_bits(a) == float_bits(b); }

// Every float bit pattern alike, and floats of magnitude below 2^24 with fractions.
float random_float(Rng& rng) {
  if (rng.coin()) return float_from_bits(static_cast<uint32_t>(rng.bits()));
  return static_cast<float>(random_sign(rng, std::ldexp(double(rng.bits() >> 40), -int(rng.between(0, 30)))));
}

TEST(FloatForms, ExactOnesMatchGlibc) {
  struct Unary {
    const char* name;
    float (*ours)(float);
    float (*glibc)(float);
  };
  const Unary unary[] = {{"fabsf", bn_fabsf, ::fabsf},   {"floorf", bn_floorf, ::floorf}, {"ceilf", bn_ceilf, ::ceilf},
                         {"truncf", bn_truncf, ::truncf}, {"roundf", bn_roundf, ::roundf}, {"rintf", bn_rintf, ::rintf},
                         {"nearbyintf", bn_nearbyintf, ::nearbyintf}, {"sqrtf", bn_sqrtf, ::sqrtf}};
  struct Binary {
    const char* name;
    float (*ours)(float, float);
    float (*glibc)(float, float);
  };
  const Binary binary[] = {{"fmodf", bn_fmodf, ::fmodf}, {"copysignf", bn_copysignf, ::copysignf},
                           {"fminf", bn_fminf, ::fminf}, {"fmaxf", bn_fmaxf, ::fmaxf}};
  Rng rng(21);
  for (int64_t i = 0; i < scaled(200000); i++) {
    float x = random_float(rng), y = random_float(rng);
    for (const Unary& f : unary) ASSERT_TRUE(same(f.ours(x), f.glibc(x))) << f.name << "(" << hex(x) << ")";
    for (const Binary& f : binary) {
      if (x == 0 && y == 0 && (f.name[2] == 'i' || f.name[2] == 'a')) continue;  // ordered zeros: exact_test.cpp
      ASSERT_TRUE(same(f.ours(x, y), f.glibc(x, y))) << f.name << "(" << hex(x) << ", " << hex(y) << ")";
    }
    int e1 = 0, e2 = 0;
    ASSERT_TRUE(same(bn_frexpf(x, &e1), ::frexpf(x, &e2)) && e1 == e2) << "frexpf(" << hex(x) << ")";
    float i1 = 0, i2 = 0;
    ASSERT_TRUE(same(bn_modff(x, &i1), ::modff(x, &i2)) && same(i1, i2)) << "modff(" << hex(x) << ")";
    int n = int(rng.between(-300, 300));
    ASSERT_TRUE(same(bn_ldexpf(x, n), ::ldexpf(x, n))) << "ldexpf(" << hex(x) << ", " << n << ")";
    ASSERT_TRUE(same(bn_scalbnf(x, n), ::scalbnf(x, n))) << "scalbnf(" << hex(x) << ", " << n << ")";
  }
}

TEST(FloatForms, RangeErrorsAsGlibc) {
  struct Call {
    const char* what;
    float (*ours)();
    float (*glibc)();
  };
  const Call calls[] = {
      {"expf(89)", [] { return bn_expf(89); }, [] { return ::expf(89); }},
      {"expf(-104)", [] { return bn_expf(-104); }, [] { return ::expf(-104); }},
      {"expf(-100)", [] { return bn_expf(-100); }, [] { return ::expf(-100); }},
      {"powf(10, 39)", [] { return bn_powf(10, 39); }, [] { return ::powf(10, 39); }},
      {"powf(10, -46)", [] { return bn_powf(10, -46); }, [] { return ::powf(10, -46); }},
      {"ldexpf(1, 128)", [] { return bn_ldexpf(1, 128); }, [] { return ::ldexpf(1, 128); }},
      {"ldexpf(1, -150)", [] { return bn_ldexpf(1, -150); }, [] { return ::ldexpf(1, -150); }},
      {"ldexpf(1, -149)", [] { return bn_ldexpf(1, -149); }, [] { return ::ldexpf(1, -149); }},
      {"coshf(90)", [] { return bn_coshf(90); }, [] { return ::coshf(90); }},
      {"logf(0)", [] { return bn_logf(0); }, [] { return ::logf(0); }},
      {"logf(-1)", [] { return bn_logf(-1); }, [] { return ::logf(-1); }},
      {"sqrtf(-1)", [] { return bn_sqrtf(-1); }, [] { return ::sqrtf(-1); }},
      {"sinf(inf)", [] { return bn_sinf(INFINITY); }, [] { return ::sinf(INFINITY); }},
      {"fmodf(1, 0)", [] { return bn_fmodf(1, 0); }, [] { return ::fmodf(1, 0); }},
  };
  for (const Call& c : calls) {
    bn_errno = 0;
    float got = c.ours();
    int got_error = bn_errno;
    errno = 0;
    float expected = c.glibc();
    EXPECT_TRUE(same(got, expected)) << c.what << ": " << hex(got) << ", glibc " << hex(expected);
    EXPECT_EQ(got_error, errno) << c.what;
  }
}

#ifdef BN_HAVE_MPFR

struct FloatCase {
  const char* name;
  float (*ours1)(float);
  int (*exact1)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t);
  float (*ours2)(float, float);
  int (*exact2)(mpfr_ptr, mpfr_srcptr, mpfr_srcptr, mpfr_rnd_t);
};

TEST(FloatForms, WithinOneUlpOfMpfr) {
  const FloatCase cases[] = {
      {"expf", bn_expf, mpfr_exp, nullptr, nullptr},       {"exp2f", bn_exp2f, mpfr_exp2, nullptr, nullptr},
      {"logf", bn_logf, mpfr_log, nullptr, nullptr},       {"log2f", bn_log2f, mpfr_log2, nullptr, nullptr},
      {"log10f", bn_log10f, mpfr_log10, nullptr, nullptr}, {"sinf", bn_sinf, mpfr_sin, nullptr, nullptr},
      {"cosf", bn_cosf, mpfr_cos, nullptr, nullptr},       {"tanf", bn_tanf, mpfr_tan, nullptr, nullptr},
      {"asinf", bn_asinf, mpfr_asin, nullptr, nullptr},    {"acosf", bn_acosf, mpfr_acos, nullptr, nullptr},
      {"atanf", bn_atanf, mpfr_atan, nullptr, nullptr},    {"sinhf", bn_sinhf, mpfr_sinh, nullptr, nullptr},
      {"coshf", bn_coshf, mpfr_cosh, nullptr, nullptr},    {"tanhf", bn_tanhf, mpfr_tanh, nullptr, nullptr},
      {"cbrtf", bn_cbrtf, mpfr_cbrt, nullptr, nullptr},    {"powf", nullptr, nullptr, bn_powf, mpfr_pow},
      {"atan2f", nullptr, nullptr, bn_atan2f, mpfr_atan2}, {"hypotf", nullptr, nullptr, bn_hypotf, mpfr_hypot},
  };
  Rng rng(22);
  Exact exact, xe(24), ye(24);
  for (const FloatCase& c : cases) {
    Worst worst;
    for (int64_t i = 0; i < scaled(100000); i++) {
      float x = random_float(rng), y = random_float(rng);
      if (c.ours2 == bn_powf && i % 2) {
        // moderate bases and exponents, so that most results are finite and nonzero
        x = static_cast<float>(bits_between(rng, 0x1p-8, 0x1p8));
        y = static_cast<float>(linear(rng, -20, 20));
      }
      mpfr_set_flt(xe.get(), x, MPFR_RNDN);
      mpfr_set_flt(ye.get(), y, MPFR_RNDN);
      float got;
      if (c.ours1) {
        got = c.ours1(x);
        c.exact1(exact.get(), xe.get(), MPFR_RNDN);
      } else {
        got = c.ours2(x, y);
        c.exact2(exact.get(), xe.get(), ye.get(), MPFR_RNDN);
      }
      float rounded = correctly_rounded_float(exact.get());
      worst.add(ulp_error_float(got, exact.get()), same(got, rounded), x, y);
    }
    EXPECT_LE(worst.ulps, 1.0) << c.name << ": " << worst.ulps << " ulp at " << hex(worst.x) << ", " << hex(worst.y);
    std::printf("%-7s worst %.4f float ulp over %lld arguments, %lld not correctly rounded\n", c.name, worst.ulps,
                static_cast<long long>(worst.count), static_cast<long long>(worst.misrounded));
  }
}

#endif

}  // namespace
