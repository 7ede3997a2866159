// The integer routines against the compiler's own arithmetic: the edge operands of each width
// (0, 1, the extremes, powers of two and their neighbours) crossed with each other, and random
// operands of every bit length, so both the one-divide and the normalised paths are taken.
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "crt/builtins.h"

namespace {

typedef unsigned __int128 u128;
typedef __int128 i128;

struct Random {
  uint64_t state = 0x9E3779B97F4A7C15u;
  uint64_t next() {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  }
  // A value of a random bit length, so small and large operands are both common.
  u128 operand() {
    u128 v = (static_cast<u128>(next()) << 64) | next();
    int bits = static_cast<int>(next() % 129);
    return bits == 128 ? v : v & ((static_cast<u128>(1) << bits) - 1);
  }
};

std::vector<u128> edges128() {
  std::vector<u128> v = {0, 1, 2, 3, 7, 10};
  for (int b = 1; b < 128; b += 7) {
    u128 p = static_cast<u128>(1) << b;
    v.insert(v.end(), {p - 1, p, p + 1});
  }
  for (int b : {31, 32, 63, 64, 65, 127}) {
    u128 p = static_cast<u128>(1) << b;
    v.insert(v.end(), {p - 1, p, p + 1, ~p});
  }
  v.push_back(~static_cast<u128>(0));
  return v;
}

std::vector<u128> operands128() {
  std::vector<u128> v = edges128();
  Random r;
  for (int i = 0; i < 300; i++) v.push_back(r.operand());
  return v;
}

TEST(Builtins, Unsigned128DivisionMatchesTheCompiler) {
  std::vector<u128> ops = operands128();
  for (u128 a : ops) {
    for (u128 b : ops) {
      if (b == 0) continue;
      u128 r = 0;
      u128 q = bn_udivmodti4(a, b, &r);
      ASSERT_TRUE(q == a / b && r == a % b) << static_cast<uint64_t>(a >> 64) << ":" << static_cast<uint64_t>(a)
                                            << " / " << static_cast<uint64_t>(b >> 64) << ":" << static_cast<uint64_t>(b);
      ASSERT_TRUE(bn_udivti3(a, b) == q && bn_umodti3(a, b) == r);
    }
  }
}

TEST(Builtins, Signed128DivisionMatchesTheCompiler) {
  const i128 kMin = static_cast<i128>(static_cast<u128>(1) << 127);
  std::vector<u128> ops = operands128();
  for (u128 ua : ops) {
    for (u128 ub : ops) {
      i128 a = static_cast<i128>(ua), b = static_cast<i128>(ub);
      if (b == 0) continue;
      i128 r = 0;
      i128 q = bn_divmodti4(a, b, &r);
      if (a == kMin && b == -1) {
        ASSERT_TRUE(q == kMin && r == 0);  // wraps, where the compiler's division is undefined
        continue;
      }
      ASSERT_TRUE(q == a / b && r == a % b);
      ASSERT_TRUE(bn_divti3(a, b) == q && bn_modti3(a, b) == r);
    }
  }
}

TEST(Builtins, SixtyFourBitRoutinesMatchTheCompiler) {
  std::vector<uint64_t> ops;
  for (u128 v : operands128()) ops.push_back(static_cast<uint64_t>(v));
  for (uint64_t a : ops) {
    for (uint64_t b : ops) {
      int64_t sa = static_cast<int64_t>(a), sb = static_cast<int64_t>(b);
      if (b != 0) {
        uint64_t ur;
        ASSERT_EQ(bn_udivmoddi4(a, b, &ur), a / b);
        ASSERT_EQ(ur, a % b);
        ASSERT_EQ(bn_udivdi3(a, b), a / b);
        ASSERT_EQ(bn_umoddi3(a, b), a % b);
        if (!(sa == INT64_MIN && sb == -1)) {
          int64_t sr;
          ASSERT_EQ(bn_divmoddi4(sa, sb, &sr), sa / sb);
          ASSERT_EQ(sr, sa % sb);
          ASSERT_EQ(bn_divdi3(sa, sb), sa / sb);
          ASSERT_EQ(bn_moddi3(sa, sb), sa % sb);
        }
      }
      ASSERT_EQ(static_cast<uint64_t>(bn_muldi3(sa, sb)), a * b);
      ASSERT_EQ(bn_cmpdi2(sa, sb), sa < sb ? 0 : sa == sb ? 1 : 2);
      ASSERT_EQ(bn_ucmpdi2(a, b), a < b ? 0 : a == b ? 1 : 2);
    }
    int64_t sa = static_cast<int64_t>(a);
    ASSERT_EQ(static_cast<uint64_t>(bn_negdi2(sa)), 0 - a);
    for (int n = 0; n < 64; n++) {
      ASSERT_EQ(static_cast<uint64_t>(bn_ashldi3(sa, n)), a << n);
      ASSERT_EQ(bn_ashrdi3(sa, n), sa >> n);
      ASSERT_EQ(static_cast<uint64_t>(bn_lshrdi3(sa, n)), a >> n);
    }
  }
  EXPECT_EQ(bn_divdi3(INT64_MIN, -1), INT64_MIN);
  EXPECT_EQ(bn_moddi3(INT64_MIN, -1), 0);
}

TEST(BuiltinsDeathTest, DivisionByZeroTraps) {
  EXPECT_DEATH(bn_udivdi3(1, 0), "");
  EXPECT_DEATH(bn_udivti3(1, 0), "");
  EXPECT_DEATH(bn_divti3(-1, 0), "");
}

// Integers to floating point: the compiler's conversion rounds to nearest-even; every integer
// with more significant bits than the significand exercises the rounding, the halfway cases in
// particular (the edges include 2^k + 1 and 2^k - 1 for every width).
TEST(Builtins, IntegersToFloatingPointMatchTheCompiler) {
  for (u128 v : operands128()) {
    i128 s = static_cast<i128>(v);
    uint64_t lo = static_cast<uint64_t>(v);
    int64_t slo = static_cast<int64_t>(lo);
    ASSERT_EQ(bn_floatuntidf(v), static_cast<double>(v));
    ASSERT_EQ(bn_floatuntisf(v), static_cast<float>(v));
    ASSERT_EQ(bn_floattidf(s), static_cast<double>(s));
    ASSERT_EQ(bn_floattisf(s), static_cast<float>(s));
    ASSERT_EQ(bn_floatundidf(lo), static_cast<double>(lo));
    ASSERT_EQ(bn_floatundisf(lo), static_cast<float>(lo));
    ASSERT_EQ(bn_floatdidf(slo), static_cast<double>(slo));
    ASSERT_EQ(bn_floatdisf(slo), static_cast<float>(slo));
  }
  // Halfway and just-past-halfway patterns in the top 64 bits with low bits deciding.
  for (int shift = 0; shift < 70; shift++) {
    for (uint64_t pattern : {UINT64_C(0x20000000000001), UINT64_C(0x20000000000003), UINT64_C(0x1000001),
                             UINT64_C(0x1000003), UINT64_C(0xFFFFFFFFFFFFFFFF)}) {
      u128 v = static_cast<u128>(pattern) << shift;
      for (u128 w : {v, v + 1, v - 1}) {
        ASSERT_EQ(bn_floatuntidf(w), static_cast<double>(w)) << shift;
        ASSERT_EQ(bn_floatuntisf(w), static_cast<float>(w)) << shift;
      }
    }
  }
}

// Floating point to integers: truncation toward zero for every value in range, compared with
// the compiler's conversion; outside the range the documented answers.
TEST(Builtins, FloatingPointToIntegersMatchTheCompiler) {
  std::vector<double> values = {0.0, -0.0, 0.5, -0.5, 0.999, -0.999, 1.0, -1.0, 1.5, -2.5, 1e10, -1e10};
  for (int e = 0; e < 128; e++) {
    double p = std::ldexp(1.0, e);
    values.insert(values.end(), {p, -p, std::nextafter(p, 0.0), -std::nextafter(p, 0.0), std::nextafter(p, 1e300)});
  }
  Random r;
  for (int i = 0; i < 2000; i++) values.push_back(std::ldexp(static_cast<double>(r.next() >> 11), static_cast<int>(r.next() % 140) - 60) * ((r.next() & 1) ? -1 : 1));
  for (double x : values) {
    double ax = std::fabs(x);
    float f = static_cast<float>(x);
    if (x > -9223372036854775808.0 - 1 && x < 9223372036854775808.0) ASSERT_EQ(bn_fixdfdi(x), static_cast<int64_t>(x)) << x;
    if (x > -1.0 && x < 18446744073709551616.0) ASSERT_EQ(bn_fixunsdfdi(x), static_cast<uint64_t>(x)) << x;
    if (ax < 170141183460469231731687303715884105728.0) ASSERT_TRUE(bn_fixdfti(x) == static_cast<i128>(x)) << x;
    if (x > -1.0 && x < 340282366920938463463374607431768211456.0) ASSERT_TRUE(bn_fixunsdfti(x) == static_cast<u128>(x)) << x;
    double af = std::fabs(static_cast<double>(f));
    if (af < 9223372036854775808.0) ASSERT_EQ(bn_fixsfdi(f), static_cast<int64_t>(f)) << f;
    if (f > -1.0f && af < 18446744073709551616.0) ASSERT_EQ(bn_fixunssfdi(f), static_cast<uint64_t>(f)) << f;
    if (af < 170141183460469231731687303715884105728.0) ASSERT_TRUE(bn_fixsfti(f) == static_cast<i128>(f)) << f;
    if (f > -1.0f && !std::isinf(f)) ASSERT_TRUE(bn_fixunssfti(f) == static_cast<u128>(f)) << f;
  }
  const double kNaN = std::numeric_limits<double>::quiet_NaN();
  const i128 kMin128 = static_cast<i128>(static_cast<u128>(1) << 127);
  EXPECT_EQ(bn_fixdfdi(1e19), INT64_MIN);
  EXPECT_EQ(bn_fixdfdi(kNaN), INT64_MIN);
  EXPECT_EQ(bn_fixdfdi(-9223372036854775808.0), INT64_MIN);
  EXPECT_EQ(bn_fixunsdfdi(-1.0), 0u);
  EXPECT_EQ(bn_fixunsdfdi(kNaN), 0u);
  EXPECT_EQ(bn_fixunsdfdi(1e20), UINT64_MAX);
  EXPECT_TRUE(bn_fixdfti(1e39) == kMin128);
  EXPECT_TRUE(bn_fixdfti(kNaN) == kMin128);
  EXPECT_TRUE(bn_fixunsdfti(1e39) == ~static_cast<u128>(0));
  EXPECT_TRUE(bn_fixunsdfti(-5.0) == 0);
}

}  // namespace
