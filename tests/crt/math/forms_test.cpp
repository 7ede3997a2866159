// The fast forms of each function (fused multiply-add and plain, crt/math/fast.h) against one
// another on every form this processor runs: where both decide the rounding they give the same
// correctly rounded result, so any difference must be one that the double-double path gave.
// And the tables of the fast forms against MPFR.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "codec/cpu/cpu.h"
#include "crt/math.h"
#include "crt/math/fast.h"
#include "crt/math/log_fast.h"
#include "tests/crt/math/math_test_support.h"

namespace {

using namespace mathtest;
using bn::math::BinaryForm;
using bn::math::UnaryForm;
using bn::png::Variant;

bool same(double a, double b) { return (std::isnan(a) && std::isnan(b)) || bits_of(a) == bits_of(b); }

// A form that decides its rounding returns the correctly rounded result; the double-double path
// is within a hair of it, a neighbour where it misrounds near a midpoint. So every form agrees
// with it, to that one step.
bool agrees_with_accurate(double form, double accurate) {
  if (same(form, accurate)) return true;
  return std::isfinite(form) && std::isfinite(accurate) && std::fabs(form - accurate) <= std::fabs(std::nextafter(accurate, 2 * accurate) - accurate);
}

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

// Both reductions (below and above 2^16) and the multiples of pi/64 where the first one's
// last subtraction loses its exactness.
double trig_argument(Rng& r) {
  switch (r.between(0, 3)) {
    case 0: return linear(r, -10, 10);
    case 1: return random_sign(r, bits_between(r, 0x1p-30, 0x1p30));
    case 2: return ulps_away(double(r.between(-40000, 40000)) * (M_PI / 64), r.between(-20, 20));
    default: return any_double(r);
  }
}

// [-1, 1] and beyond, the three ways of asin and acos, their edges at 1/2, 31/32 and 1.
double unit_argument(Rng& r) {
  static constexpr double kEdges[3] = {0.5, 31.0 / 32, 1.0};
  switch (r.between(0, 3)) {
    case 0: return linear(r, -1, 1);
    case 1: return random_sign(r, ulps_away(kEdges[r.between(0, 2)], r.between(-40, 40)));
    case 2: return random_sign(r, bits_between(r, 0x1p-60, 1));
    default: return any_double(r);
  }
}

// The hyperbolic forms' ranges: the series, the exponentials, the limits at 22 and 709.
double hyperbolic_argument(Rng& r) {
  switch (r.between(0, 3)) {
    case 0: return linear(r, -30, 30);
    case 1: return random_sign(r, bits_between(r, 0x1p-30, 0x1p-3));
    case 2: return random_sign(r, linear(r, 700, 712));
    default: return any_double(r);
  }
}

TEST(Forms, UnaryFormsAgree) {
  const UnaryForms functions[] = {
      {"exp", bn::math::kExpForms, bn::math::exp_accurate, any_double},
      {"exp2", bn::math::kExp2Forms, bn::math::exp2_accurate, [](Rng& r) { return r.coin() ? any_double(r) : linear(r, -1030, 1030); }},
      {"log", bn::math::kLogForms, bn::math::log_accurate, any_double},
      {"log2", bn::math::kLog2Forms, bn::math::log2_accurate, any_double},
      {"log10", bn::math::kLog10Forms, bn::math::log10_accurate, any_double},
      {"sin", bn::math::kSinForms, bn::math::sin_accurate, trig_argument},
      {"cos", bn::math::kCosForms, bn::math::cos_accurate, trig_argument},
      {"tan", bn::math::kTanForms, bn::math::tan_accurate, trig_argument},
      {"atan", bn::math::kAtanForms, bn::math::atan_accurate, any_double},
      {"asin", bn::math::kAsinForms, bn::math::asin_accurate, unit_argument},
      {"acos", bn::math::kAcosForms, bn::math::acos_accurate, unit_argument},
      {"sinh", bn::math::kSinhForms, bn::math::sinh_accurate, hyperbolic_argument},
      {"cosh", bn::math::kCoshForms, bn::math::cosh_accurate, hyperbolic_argument},
      {"tanh", bn::math::kTanhForms, bn::math::tanh_accurate, hyperbolic_argument},
      {"cbrt", bn::math::kCbrtForms, bn::math::cbrt_accurate, any_double},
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
        ASSERT_TRUE((same(got, plain) || same(got, accurate) || same(plain, accurate)) && agrees_with_accurate(got, accurate))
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
         switch (r.between(0, 3)) {
           case 3: return std::pair{random_sign(r, r.coin() ? 1.0 : ulps_away(1.0, r.between(-2, 2))), any_double(r)};
           case 0: return std::pair{bits_between(r, 0x1p-20, 0x1p20), linear(r, -40, 40)};
           case 1: return std::pair{-bits_between(r, 0x1p-10, 0x1p10), double(r.between(-300, 300))};
           default: {
             double x = bits_between(r, 0x1p-1074, kMax);
             return std::pair{x, linear(r, -708, 708) / std::log(x == 1 ? 2 : x)};
           }
         }
       }},
      {"hypot", bn::math::kHypotForms, bn::math::hypot_accurate,
       [](Rng& r) {
         double x = any_double(r);
         switch (r.between(0, 2)) {
           case 0: return std::pair{linear(r, -20, 20), linear(r, -20, 20)};
           case 1: return std::pair{x, std::ldexp(x, -int(r.between(0, 600)))};
           default: return std::pair{x, any_double(r)};
         }
       }},
      {"atan2", bn::math::kAtan2Forms, bn::math::atan2_accurate,
       [](Rng& r) {
         double y = any_double(r), x = any_double(r);
         switch (r.between(0, 3)) {
           case 3: return std::pair{random_sign(r, bits_between(r, 0x1p990, 0x1p1023)), random_sign(r, bits_between(r, 0x1p900, 0x1p1023))};
           case 0: return std::pair{linear(r, -20, 20), linear(r, -20, 20)};
           case 1: return std::pair{y, random_sign(r, std::fabs(y) * std::ldexp(linear(r, 0.5, 2), -int(r.between(0, 64))))};
           default: return std::pair{y, x};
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
        ASSERT_TRUE((same(got, plain) || same(got, accurate) || same(plain, accurate)) && agrees_with_accurate(got, accurate))
            << f.name << " " << f.forms[v].name << "(" << hex(x) << ", " << hex(y) << ") = " << hex(got) << ", plain "
            << hex(plain) << ", double-double " << hex(accurate);
      }
    }
  }
}

// pow(x, 2) is x x and pow(x, 0.5) the square root, each rounded once, where no range error
// can arise; at and beyond those edges pow takes its general way (errno as glibc's).
TEST(Forms, SquaresAndRootsAreOneOperation) {
  Rng rng(33);
  for (int64_t i = 0; i < scaled(100000); i++) {
    double x = random_sign(rng, bits_between(rng, 0x1p-511, 0x1p511));
    ASSERT_EQ(bits_of(bn_pow(x, 2)), bits_of(x * x)) << hex(x);
    double ax = std::fabs(x);
    ASSERT_EQ(bits_of(bn_pow(ax, 0.5)), bits_of(std::sqrt(ax))) << hex(ax);
  }
  const double edges[] = {0x1p511, 0x1.0000000000001p511, 0x1p-511, 0x1.fffffffffffffp-512, 0x1p-600, 0x1p600,
                          0x1p-1022, 0x1p-1074, 0.0, -0.0, INFINITY, -INFINITY, NAN, -3.0};
  for (double x : edges) {
    for (double y : {2.0, 0.5}) {
      errno = 0;
      bn_errno = 0;
      double got = bn_pow(x, y), want = std::pow(x, y);
      EXPECT_TRUE(bits_of(got) == bits_of(want) || (std::isnan(got) && std::isnan(want))) << hex(x) << "^" << y;
      EXPECT_EQ(bn_errno != 0, errno != 0) << hex(x) << "^" << y;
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
  // The logarithm's table: invc of 8 significant bits keeps r = z invc - 1 within 2^-7 over its
  // interval of z, and -log(invc), -log2(invc) with their high parts on the grid of 2^-42.
  Exact rest(400);
  for (int i = 0; i < 128; i++) {
    const bn::math::LogEntry& t = bn::math::kLogFine[i];
    std::string at = "log table, i = " + std::to_string(i);
    EXPECT_EQ(bits_of(t.invc) & ((1ull << 45) - 1), 0u) << at;
    double z0 = from_bits(bn::math::kLogTableOrigin + (uint64_t(i) << 45));
    double z1 = from_bits(bn::math::kLogTableOrigin + (uint64_t(i + 1) << 45));
    EXPECT_LE(std::fabs(z0 * t.invc - 1), 0x1p-7) << at;
    EXPECT_LE(std::fabs(z1 * t.invc - 1), 0x1p-7) << at;
    for (int base2 = 0; base2 < 2; base2++) {
      double hi = base2 ? t.log2c_hi : t.logc_hi, lo = base2 ? t.log2c_lo : t.logc_lo;
      mpfr_set_d(v.get(), t.invc, MPFR_RNDN);
      if (base2) mpfr_log2(v.get(), v.get(), MPFR_RNDN);
      else mpfr_log(v.get(), v.get(), MPFR_RNDN);
      mpfr_neg(v.get(), v.get(), MPFR_RNDN);
      EXPECT_EQ(hi, std::ldexp(std::nearbyint(std::ldexp(mpfr_get_d(v.get(), MPFR_RNDN), 42)), -42)) << at << " hi";
      mpfr_sub_d(rest.get(), v.get(), hi, MPFR_RNDN);
      EXPECT_EQ(lo, mpfr_get_d(rest.get(), MPFR_RNDN)) << at << " lo";
    }
  }
  Exact pi(400);
  mpfr_const_pi(pi.get(), MPFR_RNDN);
  for (int j = 0; j < 128; j++) {
    if (j % 64 == 0) {
      EXPECT_EQ(bn::math::kSinTable[j][0], 0.0);  // sin(0), sin(pi)
      EXPECT_EQ(bn::math::kSinTable[j][1], 0.0);
      continue;
    }
    mpfr_mul_si(v.get(), pi.get(), j, MPFR_RNDN);
    mpfr_div_ui(v.get(), v.get(), 64, MPFR_RNDN);
    mpfr_sin(v.get(), v.get(), MPFR_RNDN);
    expect_pair(bn::math::kSinTable[j][0], bn::math::kSinTable[j][1], v.get(), "sin(j pi/64), j = " + std::to_string(j));
  }
}

#endif

}  // namespace
