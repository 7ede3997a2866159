// The worst error in ulps of every double function against MPFR's exact value, over at
// least 10^6 arguments a function spread over its domain: uniform in bit patterns,
// log-uniform and linear in value, and the regions where a function is hard (near zero,
// subnormals, near multiples of pi/2 and huge arguments for the trigonometric functions,
// near overflow and underflow, near 1 for log and pow, large y for pow, ...). glibc's error
// over the same arguments is printed beside it.
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "crt/math.h"
#include "tests/crt/math/math_test_support.h"

#ifdef BN_HAVE_MPFR

namespace {

using namespace mathtest;

using Args = std::pair<double, double>;
using Mpfr1 = int (*)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t);
using Mpfr2 = int (*)(mpfr_ptr, mpfr_srcptr, mpfr_srcptr, mpfr_rnd_t);

struct Region {
  const char* what;
  int percent;  // share of the function's arguments
  std::function<Args(Rng&)> args;
};

struct Case {
  std::string name;
  int arity;
  double (*ours1)(double);
  double (*peer1)(double);
  Mpfr1 exact1;
  double (*ours2)(double, double);
  double (*peer2)(double, double);
  Mpfr2 exact2;
  std::vector<Region> regions;
};

constexpr int64_t kArguments = 1000000;
const double kMax = 0x1.fffffffffffffp+1023;
const double kMinSub = 0x1p-1074;

Region one(const char* what, int percent, std::function<double(Rng&)> f) {
  return {what, percent, [f](Rng& r) { return Args{f(r), 0}; }};
}

// The double nearest k pi/2 for the multiple of pi/2 nearest x, moved a few ulps.
double near_multiple_of_half_pi(Rng& rng, double x) {
  long e = std::ilogb(x);
  Exact half_pi(e + 200), k(e + 200);
  mpfr_const_pi(half_pi.get(), MPFR_RNDN);
  mpfr_div_2ui(half_pi.get(), half_pi.get(), 1, MPFR_RNDN);
  mpfr_set_d(k.get(), x, MPFR_RNDN);
  mpfr_div(k.get(), k.get(), half_pi.get(), MPFR_RNDN);
  mpfr_rint(k.get(), k.get(), MPFR_RNDN);
  mpfr_mul(k.get(), k.get(), half_pi.get(), MPFR_RNDN);
  return ulps_away(mpfr_get_d(k.get(), MPFR_RNDN), rng.between(-3, 3));
}

// y with y log(x) = t, so that pow(x, y) lands near e^t.
double exponent_for(double x, double t) { return t / std::log(x); }

std::vector<Region> log_regions() {
  return {
      one("bits over (0, inf)", 35, [](Rng& r) { return bits_between(r, kMinSub, kMax); }),
      one("near 1", 35, [](Rng& r) { return 1 + linear(r, -1, 1) * std::ldexp(1, -r.between(1, 52)); }),
      one("linear [0.5, 2]", 15, [](Rng& r) { return linear(r, 0.5, 2); }),
      one("subnormal", 15, [](Rng& r) { return bits_between(r, kMinSub, 0x1p-1022); }),
  };
}

std::vector<Region> trig_regions() {
  return {
      one("linear [-pi, pi]", 20, [](Rng& r) { return linear(r, -M_PI, M_PI); }),
      one("bits [2^-30, 2^30]", 20, [](Rng& r) { return random_sign(r, bits_between(r, 0x1p-30, 0x1p30)); }),
      one("near multiples of pi/2 below 2^30", 20,
          [](Rng& r) { return random_sign(r, near_multiple_of_half_pi(r, bits_between(r, 1, 0x1p30))); }),
      one("linear [-1e6, 1e6]", 17, [](Rng& r) { return linear(r, -1e6, 1e6); }),
      one("bits [2^30, DBL_MAX]", 10, [](Rng& r) { return random_sign(r, bits_between(r, 0x1p30, kMax)); }),
      one("near multiples of pi/2 above 2^30", 3,
          [](Rng& r) { return random_sign(r, near_multiple_of_half_pi(r, bits_between(r, 0x1p30, 0x1p1020))); }),
      one("tiny", 10, [](Rng& r) { return random_sign(r, bits_between(r, kMinSub, 0x1p-20)); }),
  };
}

std::vector<Region> hyperbolic_regions(double top) {
  return {
      one("linear [-1, 1]", 20, [](Rng& r) { return linear(r, -1, 1); }),
      one("bits [2^-60, top]", 30, [top](Rng& r) { return random_sign(r, bits_between(r, 0x1p-60, top)); }),
      one("linear [-30, 30]", 25, [](Rng& r) { return linear(r, -30, 30); }),
      one("near 0.5 and 26", 10, [](Rng& r) { return (r.coin() ? 0.5 : 26) * (1 + linear(r, -1e-6, 1e-6)); }),
      one("near overflow", 15, [top](Rng& r) { return random_sign(r, linear(r, top - 2, top)); }),
  };
}

std::vector<Case> cases() {
  auto unary = [](const char* name, double (*ours)(double), double (*peer)(double), Mpfr1 exact,
                  std::vector<Region> regions) {
    return Case{name, 1, ours, peer, exact, nullptr, nullptr, nullptr, std::move(regions)};
  };
  auto binary = [](const char* name, double (*ours)(double, double), double (*peer)(double, double), Mpfr2 exact,
                   std::vector<Region> regions) {
    return Case{name, 2, nullptr, nullptr, nullptr, ours, peer, exact, std::move(regions)};
  };
  return {
      unary("exp", bn_exp, ::exp, mpfr_exp,
            {
                one("bits [2^-60, 746]", 25, [](Rng& r) { return random_sign(r, bits_between(r, 0x1p-60, 746)); }),
                one("linear [-1, 1]", 15, [](Rng& r) { return linear(r, -1, 1); }),
                one("linear [-50, 50]", 15, [](Rng& r) { return linear(r, -50, 50); }),
                one("near overflow", 10, [](Rng& r) { return linear(r, 709, 709.8); }),
                one("subnormal results", 15, [](Rng& r) { return linear(r, -745.2, -708.3); }),
                one("tiny", 10, [](Rng& r) { return random_sign(r, bits_between(r, 0x1p-70, 0x1p-20)); }),
                one("near table points k ln2/32", 10,
                    [](Rng& r) { return r.between(-34000, 34000) * (M_LN2 / 32) + linear(r, -1e-9, 1e-9); }),
            }),
      unary("exp2", bn_exp2, ::exp2, mpfr_exp2,
            {
                one("bits [2^-60, 1076]", 25, [](Rng& r) { return random_sign(r, bits_between(r, 0x1p-60, 1076)); }),
                one("linear [-1, 1]", 15, [](Rng& r) { return linear(r, -1, 1); }),
                one("linear [-1075, 1024]", 20, [](Rng& r) { return linear(r, -1075, 1024); }),
                one("subnormal results", 15, [](Rng& r) { return linear(r, -1075, -1022); }),
                one("near overflow", 10, [](Rng& r) { return linear(r, 1023, 1024); }),
                one("near integers", 15, [](Rng& r) { return r.between(-1074, 1023) + linear(r, -1e-6, 1e-6); }),
            }),
      unary("log", bn_log, ::log, mpfr_log, log_regions()),
      unary("log2", bn_log2, ::log2, mpfr_log2, log_regions()),
      unary("log10", bn_log10, ::log10, mpfr_log10, log_regions()),
      binary("pow", bn_pow, ::pow, mpfr_pow,
             {
                 {"x [2^-20, 2^20], y [-40, 40]", 15,
                  [](Rng& r) { return Args{bits_between(r, 0x1p-20, 0x1p20), linear(r, -40, 40)}; }},
                 {"x bits over (0, inf), y [-2, 2]", 10,
                  [](Rng& r) { return Args{bits_between(r, kMinSub, kMax), linear(r, -2, 2)}; }},
                 {"x near 1, y large", 20,
                  [](Rng& r) {
                    double x = 1 + linear(r, -1, 1) * std::ldexp(1, -r.between(1, 52));
                    return Args{x, exponent_for(x, linear(r, -745, 709))};
                  }},
                 {"results near overflow", 10,
                  [](Rng& r) {
                    double x = bits_between(r, 1.0001, kMax);
                    return Args{x, exponent_for(x, linear(r, 700, 709.8))};
                  }},
                 {"subnormal results", 15,
                  [](Rng& r) {
                    double x = bits_between(r, 0x1p-1074, 0x1p1023);
                    if (x == 1) x = 2;
                    return Args{x, exponent_for(x, linear(r, -745.2, -708))};
                  }},
                 {"negative x, integer y", 10,
                  [](Rng& r) { return Args{-bits_between(r, 0x1p-10, 0x1p10), double(r.between(-300, 300))}; }},
                 {"x anywhere, small integer y", 10,
                  [](Rng& r) { return Args{bits_between(r, kMinSub, kMax), double(r.between(-8, 8))}; }},
                 {"subnormal x", 10,
                  [](Rng& r) { return Args{bits_between(r, kMinSub, 0x1p-1022), linear(r, -1.4, 1.4)}; }},
             }),
      unary("sin", bn_sin, ::sin, mpfr_sin, trig_regions()),
      unary("cos", bn_cos, ::cos, mpfr_cos, trig_regions()),
      unary("tan", bn_tan, ::tan, mpfr_tan, trig_regions()),
      unary("asin", bn_asin, ::asin, mpfr_asin,
            {
                one("linear [-1, 1]", 40, [](Rng& r) { return linear(r, -1, 1); }),
                one("near +-1", 30, [](Rng& r) { return random_sign(r, 1 - bits_between(r, 0x1p-53, 0.5)); }),
                one("bits [2^-1074, 1]", 30, [](Rng& r) { return random_sign(r, bits_between(r, kMinSub, 1)); }),
            }),
      unary("acos", bn_acos, ::acos, mpfr_acos,
            {
                one("linear [-1, 1]", 40, [](Rng& r) { return linear(r, -1, 1); }),
                one("near +-1", 30, [](Rng& r) { return random_sign(r, 1 - bits_between(r, 0x1p-53, 0.5)); }),
                one("bits [2^-1074, 1]", 30, [](Rng& r) { return random_sign(r, bits_between(r, kMinSub, 1)); }),
            }),
      unary("atan", bn_atan, ::atan, mpfr_atan,
            {
                one("bits over all", 40, [](Rng& r) { return random_sign(r, bits_between(r, kMinSub, kMax)); }),
                one("linear [-4, 4]", 30, [](Rng& r) { return linear(r, -4, 4); }),
                one("near the table points i/16", 15,
                    [](Rng& r) { return r.between(0, 16) / 16.0 + linear(r, -1e-6, 1e-6); }),
                one("bits [1, 2^70]", 15, [](Rng& r) { return random_sign(r, bits_between(r, 1, 0x1p70)); }),
            }),
      binary("atan2", bn_atan2, ::atan2, mpfr_atan2,
             {
                 {"both bits over all", 30,
                  [](Rng& r) {
                    return Args{random_sign(r, bits_between(r, kMinSub, kMax)), random_sign(r, bits_between(r, kMinSub, kMax))};
                  }},
                 {"ratio near 1", 15,
                  [](Rng& r) {
                    double x = random_sign(r, bits_between(r, 0x1p-1000, 0x1p1000));
                    return Args{random_sign(r, std::fabs(x) * (1 + linear(r, -1e-3, 1e-3))), x};
                  }},
                 {"exponents 55 to 65 apart", 15,
                  [](Rng& r) {
                    double x = random_sign(r, bits_between(r, 0x1p-900, 0x1p900));
                    double y = random_sign(r, std::ldexp(std::fabs(x) * linear(r, 0.5, 2), -int(r.between(55, 65))));
                    return r.coin() ? Args{y, x} : Args{x, y};
                  }},
                 {"linear [-2, 2]", 20, [](Rng& r) { return Args{linear(r, -2, 2), linear(r, -2, 2)}; }},
                 {"subnormals", 10,
                  [](Rng& r) {
                    return Args{random_sign(r, bits_between(r, kMinSub, 0x1p-1000)), random_sign(r, bits_between(r, kMinSub, 0x1p-1000))};
                  }},
                 {"huge against tiny", 10,
                  [](Rng& r) {
                    double a = random_sign(r, bits_between(r, 0x1p900, kMax)), b = random_sign(r, bits_between(r, kMinSub, 0x1p-900));
                    return r.coin() ? Args{a, b} : Args{b, a};
                  }},
             }),
      unary("sinh", bn_sinh, ::sinh, mpfr_sinh, hyperbolic_regions(710.6)),
      unary("cosh", bn_cosh, ::cosh, mpfr_cosh, hyperbolic_regions(710.6)),
      unary("tanh", bn_tanh, ::tanh, mpfr_tanh,
            {
                one("linear [-1, 1]", 25, [](Rng& r) { return linear(r, -1, 1); }),
                one("bits [2^-60, 30]", 30, [](Rng& r) { return random_sign(r, bits_between(r, 0x1p-60, 30)); }),
                one("linear [-25, 25]", 25, [](Rng& r) { return linear(r, -25, 25); }),
                one("near 0.5 and 19", 10, [](Rng& r) { return (r.coin() ? 0.5 : 19.06) * (1 + linear(r, -1e-3, 1e-3)); }),
                one("tiny", 10, [](Rng& r) { return random_sign(r, bits_between(r, kMinSub, 0x1p-20)); }),
            }),
      binary("hypot", bn_hypot, ::hypot, mpfr_hypot,
             {
                 {"both bits over all", 30,
                  [](Rng& r) {
                    return Args{random_sign(r, bits_between(r, kMinSub, kMax)), random_sign(r, bits_between(r, kMinSub, kMax))};
                  }},
                 {"same binade", 20,
                  [](Rng& r) {
                    int e = int(r.between(-1000, 1000));
                    return Args{std::ldexp(linear(r, 1, 2), e), std::ldexp(linear(r, 1, 2), e)};
                  }},
                 {"ratio 2^-20 to 2^-62", 15,
                  [](Rng& r) {
                    double x = bits_between(r, 0x1p-900, 0x1p900);
                    return Args{x, std::ldexp(x * linear(r, 0.5, 2), -int(r.between(20, 62)))};
                  }},
                 {"near overflow", 15,
                  [](Rng& r) { return Args{bits_between(r, 0x1p1020, kMax), bits_between(r, 0x1p1020, kMax)}; }},
                 {"subnormals", 20,
                  [](Rng& r) { return Args{bits_between(r, kMinSub, 0x1p-1015), bits_between(r, kMinSub, 0x1p-1015)}; }},
             }),
      unary("cbrt", bn_cbrt, ::cbrt, mpfr_cbrt,
            {
                one("bits over all", 50, [](Rng& r) { return random_sign(r, bits_between(r, kMinSub, kMax)); }),
                one("linear [-10, 10]", 20, [](Rng& r) { return linear(r, -10, 10); }),
                one("near perfect cubes", 15,
                    [](Rng& r) {
                      double n = double(r.between(1, 1 << 17));
                      return ulps_away(n * n * n, r.between(-2, 2));
                    }),
                one("subnormal", 15, [](Rng& r) { return random_sign(r, bits_between(r, kMinSub, 0x1p-1022)); }),
            }),
  };
}

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class Accuracy : public ::testing::TestWithParam<Case> {};

TEST_P(Accuracy, WithinOneUlpOfMpfr) {
  const Case& c = GetParam();
  Rng rng(std::hash<std::string>{}(c.name));
  Exact exact, xe(53), ye(53);
  Worst ours, peer;
  int64_t total = scaled(kArguments);
  for (const Region& region : c.regions) {
    Worst in_region;
    int64_t n = total * region.percent / 100;
    for (int64_t i = 0; i < n; i++) {
      Args a = region.args(rng);
      mpfr_set_d(xe.get(), a.first, MPFR_RNDN);
      double got, theirs;
      if (c.arity == 1) {
        got = c.ours1(a.first);
        theirs = c.peer1(a.first);
        c.exact1(exact.get(), xe.get(), MPFR_RNDN);
      } else {
        mpfr_set_d(ye.get(), a.second, MPFR_RNDN);
        got = c.ours2(a.first, a.second);
        theirs = c.peer2(a.first, a.second);
        c.exact2(exact.get(), xe.get(), ye.get(), MPFR_RNDN);
      }
      double rounded = correctly_rounded(exact.get());
      bool ours_rounded = got == rounded || (std::isnan(got) && std::isnan(rounded));
      double e = ulp_error(got, exact.get());
      ours.add(e, ours_rounded, a.first, a.second);
      in_region.add(e, ours_rounded, a.first, a.second);
      peer.add(ulp_error(theirs, exact.get()), theirs == rounded, a.first, a.second);
    }
    EXPECT_LE(in_region.ulps, 1.0) << c.name << " in " << region.what << ": " << in_region.ulps << " ulp at x = "
                                   << hex(in_region.x) << (c.arity == 2 ? ", y = " + hex(in_region.y) : "");
  }
  std::printf("%-6s worst %.4f ulp (x = %s%s) over %lld arguments, %lld not correctly rounded; glibc worst %.4f ulp\n",
              c.name.c_str(), ours.ulps, hex(ours.x).c_str(), c.arity == 2 ? (", y = " + hex(ours.y)).c_str() : "",
              static_cast<long long>(ours.count), static_cast<long long>(ours.misrounded), peer.ulps);
}

INSTANTIATE_TEST_SUITE_P(Functions, Accuracy, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

}  // namespace

#else

TEST(Accuracy, WithinOneUlpOfMpfr) { GTEST_SKIP() << "MPFR not found (libmpfr-dev): the accuracy measurements are skipped"; }

#endif
