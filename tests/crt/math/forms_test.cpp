// The fast forms of each function (fused multiply-add and plain, crt/math/fast.h) against one
// another on every form this processor runs: where both decide the rounding they give the same
// correctly rounded result, so any difference must be one that the double-double path gave.
// And the tables of the fast forms against MPFR.
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "codec/cpu/cpu.h"
#include "crt/math.h"
#include "crt/math/fast.h"
#include "tests/crt/math/math_test_support.h"

namespace {

using namespace mathtest;
using bn::math::BinaryForm;
using bn::math::UnaryForm;
using bn::png::Variant;

bool same(double a, double b) { return (std::isnan(a) && std::isnan(b)) || bits_of(a) == bits_of(b); }

bool runs_here(uint32_t needs) { return (needs & ~bn::png::cpu_detected_features()) == 0; }

struct UnaryForms {
  const char* name;
  const Variant<UnaryForm>* forms;
  UnaryForm accurate;
  std::function<double(Rng&)> argument;
};

struct BinaryForms {
  const char* name;
  const Variant<BinaryForm>* forms;
  BinaryForm accurate;
  std::function<std::pair<double, double>(Rng&)> arguments;
};

const double kMax = 0x1.fffffffffffffp+1023;

// Every bit pattern, the usual ranges, and the edges of each fast form's range.
double any_double(Rng& r) {
  switch (r.between(0, 3)) {
    case 0: return from_bits(r.bits());
    case 1: return random_sign(r, bits_between(r, 0x1p-30, 0x1p11));
    case 2: return linear(r, -750, 750);
    default: return random_sign(r, 1 + linear(r, -1, 1) * std::ldexp(1, -int(r.between(1, 52))));
  }
}

TEST(Forms, UnaryFormsAgree) {
  const UnaryForms functions[] = {
      {"exp", bn::math::kExpForms, bn::math::exp_accurate, any_double},
      {"exp2", bn::math::kExp2Forms, bn::math::exp2_accurate, [](Rng& r) { return r.coin() ? any_double(r) : linear(r, -1030, 1030); }},
      {"log", bn::math::kLogForms, bn::math::log_accurate, any_double},
      {"log2", bn::math::kLog2Forms, bn::math::log2_accurate, any_double},
      {"log10", bn::math::kLog10Forms, bn::math::log10_accurate, any_double},
  };
  Rng rng(31);
  for (const UnaryForms& f : functions) {
    int compared = 0;
    for (int v = 0; v < 2; v++) {
      if (!runs_here(f.forms[v].needs)) continue;
      compared++;
      for (int64_t i = 0; i < scaled(200000); i++) {
        double x = f.argument(rng);
        double got = f.forms[v].fn(x), plain = f.forms[1].fn(x), accurate = f.accurate(x);
        ASSERT_TRUE(same(got, plain) || same(got, accurate) || same(plain, accurate))
            << f.name << " " << f.forms[v].name << "(" << hex(x) << ") = " << hex(got) << ", plain " << hex(plain)
            << ", double-double " << hex(accurate);
      }
    }
    std::printf("%-6s %d forms compared\n", f.name, compared);
  }
}

TEST(Forms, BinaryFormsAgree) {
  const BinaryForms functions[] = {
      {"pow", bn::math::kPowForms, bn::math::pow_accurate,
       [](Rng& r) {
         switch (r.between(0, 2)) {
           case 0: return std::pair{bits_between(r, 0x1p-20, 0x1p20), linear(r, -40, 40)};
           case 1: return std::pair{-bits_between(r, 0x1p-10, 0x1p10), double(r.between(-300, 300))};
           default: {
             double x = bits_between(r, 0x1p-1074, kMax);
             return std::pair{x, linear(r, -708, 708) / std::log(x == 1 ? 2 : x)};
           }
         }
       }},
  };
  Rng rng(32);
  for (const BinaryForms& f : functions) {
    for (int v = 0; v < 2; v++) {
      if (!runs_here(f.forms[v].needs)) continue;
      for (int64_t i = 0; i < scaled(200000); i++) {
        auto [x, y] = f.arguments(rng);
        double got = f.forms[v].fn(x, y), plain = f.forms[1].fn(x, y), accurate = f.accurate(x, y);
        ASSERT_TRUE(same(got, plain) || same(got, accurate) || same(plain, accurate))
            << f.name << " " << f.forms[v].name << "(" << hex(x) << ", " << hex(y) << ") = " << hex(got) << ", plain "
            << hex(plain) << ", double-double " << hex(accurate);
      }
    }
  }
}

// The last form of every table needs nothing; the first is the fused multiply-add one.
TEST(Forms, ChosenByTheFmaFeature) {
  EXPECT_STREQ(bn::png::pick_variant(bn::math::kExpForms, 0).name, "plain");
  EXPECT_STREQ(bn::png::pick_variant(bn::math::kExpForms, bn::png::kCpuFma).name, "fma");
  EXPECT_STREQ(bn::png::pick_variant(bn::math::kPowForms, bn::png::kCpuAllFeatures & ~bn::png::kCpuFma).name, "plain");
}

#ifdef BN_HAVE_MPFR

void expect_pair(double hi, double lo, mpfr_srcptr v, const std::string& what) {
  Exact rest(400);
  EXPECT_EQ(hi, mpfr_get_d(v, MPFR_RNDN)) << what << ": hi";
  mpfr_sub_d(rest.get(), v, hi, MPFR_RNDN);
  EXPECT_EQ(lo, mpfr_get_d(rest.get(), MPFR_RNDN)) << what << ": lo";
}

TEST(Forms, TablesMatchMpfr) {
  Exact v(400);
  for (int j = 0; j < 128; j++) {
    mpfr_set_si(v.get(), j, MPFR_RNDN);
    mpfr_div_ui(v.get(), v.get(), 128, MPFR_RNDN);
    mpfr_exp2(v.get(), v.get(), MPFR_RNDN);
    expect_pair(bn::math::kExp2Fine[j][0], bn::math::kExp2Fine[j][1], v.get(), "2^(j/128), j = " + std::to_string(j));
  }
  for (int i = 91; i <= 181; i++) {
    const double* t = bn::math::kLogFine[i - 91];
    EXPECT_EQ(t[0], 128.0 / i) << i;
    mpfr_set_d(v.get(), t[0], MPFR_RNDN);
    mpfr_log(v.get(), v.get(), MPFR_RNDN);
    mpfr_neg(v.get(), v.get(), MPFR_RNDN);
    expect_pair(t[1], t[2], v.get(), "log(1/invc), i = " + std::to_string(i));
  }
  Exact pi(400);
  mpfr_const_pi(pi.get(), MPFR_RNDN);
  for (int j = 0; j < 64; j++) {
    if (j % 32 == 0) {
      EXPECT_EQ(bn::math::kSinFine[j][0], 0.0);  // sin(0), sin(pi)
      continue;
    }
    mpfr_mul_si(v.get(), pi.get(), j, MPFR_RNDN);
    mpfr_div_ui(v.get(), v.get(), 32, MPFR_RNDN);
    mpfr_sin(v.get(), v.get(), MPFR_RNDN);
    expect_pair(bn::math::kSinFine[j][0], bn::math::kSinFine[j][1], v.get(), "sin(j pi/32), j = " + std::to_string(j));
  }
}

#endif

}  // namespace
