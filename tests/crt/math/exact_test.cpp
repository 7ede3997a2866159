// The exact functions bit for bit against glibc (a NaN matching any NaN), on edge values and
// on random doubles: every bit pattern alike, values with small fractions, and halves.
#include <cerrno>
#include <climits>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "crt/math.h"
#include "tests/crt/math/math_test_support.h"

namespace {

using namespace mathtest;

bool same(double a, double b) { return (std::isnan(a) && std::isnan(b)) || bits_of(a) == bits_of(b); }

std::vector<double> edge_values() {
  std::vector<double> v = {0.0, 0x1p-1074, 0x1.ffffffffffffep-1023, 0x1p-1022, 0x1.fffffffffffffp-2, 0.5,
                           0x1.0000000000001p-1, 1.0, 1.5, 2.5, 3.5, 0x1.fffffffffffffp+51, 0x1p52 - 0.5,
                           0x1p52, 0x1p52 + 1, 0x1p53, 0x1.fffffffffffffp+1023, INFINITY, NAN};
  size_t n = v.size();
  for (size_t i = 0; i < n; i++) v.push_back(-v[i]);
  return v;
}

// Random doubles of the three kinds, `count` of them.
std::vector<double> random_values(uint64_t seed, int64_t count) {
  Rng rng(seed);
  std::vector<double> v;
  for (int64_t i = 0; i < count; i++) {
    switch (i % 3) {
      case 0: v.push_back(from_bits(rng.bits())); break;
      case 1: v.push_back(random_sign(rng, std::ldexp(double(rng.bits() >> 11), -int(rng.between(0, 60))))); break;
      default: v.push_back(double(rng.between(-(1ll << 53), 1ll << 53)) + 0.5); break;
    }
  }
  return v;
}

struct Unary {
  const char* name;
  double (*ours)(double);
  double (*glibc)(double);
};

TEST(ExactFunctions, UnaryMatchGlibcBitForBit) {
  const Unary functions[] = {
      {"fabs", bn_fabs, ::fabs},   {"floor", bn_floor, ::floor}, {"ceil", bn_ceil, ::ceil},
      {"trunc", bn_trunc, ::trunc}, {"round", bn_round, ::round}, {"rint", bn_rint, ::rint},
      {"nearbyint", bn_nearbyint, ::nearbyint}, {"sqrt", bn_sqrt, ::sqrt},
  };
  std::vector<double> args = edge_values();
  std::vector<double> more = random_values(1, scaled(300000));
  args.insert(args.end(), more.begin(), more.end());
  for (const Unary& f : functions) {
    int mismatches = 0;
    for (double x : args) {
      double ours = f.ours(x), theirs = f.glibc(x);
      if (!same(ours, theirs) && mismatches++ < 5) {
        ADD_FAILURE() << f.name << "(" << hex(x) << ") = " << hex(ours) << ", glibc " << hex(theirs);
      }
    }
    EXPECT_EQ(mismatches, 0) << f.name;
  }
}

struct Binary {
  const char* name;
  double (*ours)(double, double);
  double (*glibc)(double, double);
};

TEST(ExactFunctions, BinaryMatchGlibcBitForBit) {
  const Binary functions[] = {
      {"fmod", bn_fmod, ::fmod}, {"copysign", bn_copysign, ::copysign},
      {"fmin", bn_fmin, ::fmin}, {"fmax", bn_fmax, ::fmax},
  };
  std::vector<double> edges = edge_values();
  std::vector<std::pair<double, double>> pairs;
  for (double x : edges)
    for (double y : edges) pairs.push_back({x, y});
  Rng rng(2);
  std::vector<double> a = random_values(3, scaled(200000)), b = random_values(4, scaled(200000));
  for (size_t i = 0; i < a.size(); i++) pairs.push_back({a[i], b[i]});
  for (int64_t i = 0; i < scaled(100000); i++) {
    // fmod's hard cases: far exponents (the longest reduction), subnormal divisors, and
    // dividends a few ulps from a multiple of the divisor
    double y = bits_between(rng, 0x1p-1074, 0x1p-1000);
    pairs.push_back({random_sign(rng, bits_between(rng, 0x1p1000, 0x1.fffffffffffffp+1023)), y});
    double z = bits_between(rng, 0x1p-100, 0x1p100);
    pairs.push_back({ulps_away(z * double(rng.between(1, 1 << 30)), rng.between(-2, 2)), z});
  }
  for (const Binary& f : functions) {
    int mismatches = 0;
    for (auto [x, y] : pairs) {
      // zeros of opposite signs: fmin and fmax order them, glibc answers y (ZerosOrdered below)
      if (x == 0 && y == 0 && std::signbit(x) != std::signbit(y) && (f.name[2] == 'i' || f.name[2] == 'a')) continue;
      double ours = f.ours(x, y), theirs = f.glibc(x, y);
      if (!same(ours, theirs) && mismatches++ < 5) {
        ADD_FAILURE() << f.name << "(" << hex(x) << ", " << hex(y) << ") = " << hex(ours) << ", glibc " << hex(theirs);
      }
    }
    EXPECT_EQ(mismatches, 0) << f.name;
  }
}

TEST(ExactFunctions, FrexpModfLdexpMatchGlibc) {
  std::vector<double> args = edge_values();
  std::vector<double> more = random_values(5, scaled(200000));
  args.insert(args.end(), more.begin(), more.end());
  Rng rng(6);
  const int shifts[] = {0, 1, -1, 52, -52, 1023, -1022, -1074, -1075, 1024, 2000, -2000, 2098, -2098,
                        INT_MAX, INT_MIN, INT_MAX - 1, INT_MIN + 1};
  for (double x : args) {
    int e1 = 12345, e2 = 12345;
    double m1 = bn_frexp(x, &e1), m2 = ::frexp(x, &e2);
    ASSERT_TRUE(same(m1, m2)) << "frexp(" << hex(x) << ") = " << hex(m1) << ", glibc " << hex(m2);
    ASSERT_EQ(e1, e2) << "frexp(" << hex(x) << ")";
    double i1 = 1, i2 = 1;
    double f1 = bn_modf(x, &i1), f2 = ::modf(x, &i2);
    ASSERT_TRUE(same(f1, f2) && same(i1, i2)) << "modf(" << hex(x) << ") = " << hex(f1) << ", " << hex(i1)
                                              << "; glibc " << hex(f2) << ", " << hex(i2);
    int n = rng.coin() ? shifts[rng.between(0, std::size(shifts) - 1)] : int(rng.between(-2200, 2200));
    double s1 = bn_ldexp(x, n), s2 = ::ldexp(x, n);
    ASSERT_TRUE(same(s1, s2)) << "ldexp(" << hex(x) << ", " << n << ") = " << hex(s1) << ", glibc " << hex(s2);
    ASSERT_TRUE(same(bn_scalbn(x, n), s2)) << "scalbn(" << hex(x) << ", " << n << ")";
  }
}

// -0 is below +0 for fmin and fmax, in either order, as C's Annex F recommends.
TEST(ExactFunctions, ZerosOrdered) {
  for (double x : {0.0, -0.0}) {
    for (double y : {0.0, -0.0}) {
      bool either = std::signbit(x) || std::signbit(y), both = std::signbit(x) && std::signbit(y);
      EXPECT_EQ(std::signbit(bn_fmin(x, y)), either) << x << " " << y;
      EXPECT_EQ(std::signbit(bn_fmax(x, y)), both) << x << " " << y;
      EXPECT_EQ(std::signbit(bn_fminf(float(x), float(y))), either) << x << " " << y;
      EXPECT_EQ(std::signbit(bn_fmaxf(float(x), float(y))), both) << x << " " << y;
    }
  }
}

// A subnormal result is rounded once: x 2^n for every x of a few bits and every n that
// lands in the subnormal range, ties included.
TEST(ExactFunctions, LdexpRoundsSubnormalsOnce) {
  for (double m = 1; m < 4; m += 0.125) {
    for (int n = -1080; n <= -1015; n++) {
      ASSERT_TRUE(same(bn_ldexp(m, n), ::ldexp(m, n))) << m << " " << n;
      ASSERT_TRUE(same(bn_ldexp(-m, n), ::ldexp(-m, n))) << -m << " " << n;
    }
  }
}

}  // namespace
