// The functions C99 and C11 added: the exact ones bit for bit against glibc with its errno, the
// special values and errors of the others against glibc, and their accuracy against MPFR (within
// 1 ulp; glibc's beside it).
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "codec/cpu/cpu.h"
#include "crt/errno.h"
#include "crt/math.h"
#include "crt/math/fast.h"
#include "tests/crt/math/math_test_support.h"

namespace {

using namespace mathtest;

bool same(double a, double b) { return (std::isnan(a) && std::isnan(b)) || bits_of(a) == bits_of(b); }

const double kMax = 0x1.fffffffffffffp+1023;

// Edges, then random doubles of every kind.
std::vector<double> arguments(uint64_t seed, int64_t count) {
  std::vector<double> v = {0.0, -0.0, INFINITY, -INFINITY, NAN, 1, -1, 0.5, -0.5, 1.5, 2.5, -2.5, 0x1p-1074,
                           -0x1p-1074, 0x1p-1022, kMax, -kMax, 0x1p52, 0x1p63, -0x1p63, 0x1.fffffffffffffp+62, 1e300};
  Rng rng(seed);
  for (int64_t i = 0; i < count; i++) {
    switch (i % 4) {
      case 0: v.push_back(from_bits(rng.bits())); break;
      case 1: v.push_back(random_sign(rng, bits_between(rng, 0x1p-30, 0x1p70))); break;
      case 2: v.push_back(double(rng.between(-1000000, 1000000)) + 0.5 * double(rng.between(-1, 1))); break;
      default: v.push_back(linear(rng, -30, 30)); break;
    }
  }
  return v;
}

// One call each way: same result (any NaN for a NaN) and the same errno.
template <typename Ours, typename Theirs>
void expect_same_call(const std::string& what, Ours ours, Theirs theirs) {
  bn_errno = 0;
  double got = ours();
  int got_error = bn_errno;
  errno = 0;
  double expected = theirs();
  int expected_error = errno;
  EXPECT_TRUE(same(got, expected)) << what << " = " << hex(got) << ", glibc " << hex(expected);
  EXPECT_EQ(got_error, expected_error) << what;
}

TEST(C99Exact, MatchGlibcBitForBit) {
  std::vector<double> a = arguments(41, scaled(30000)), b = arguments(42, scaled(30000));
  for (size_t i = 0; i < a.size(); i++) {
    double x = a[i], y = b[i % b.size()];
    std::string at = "(" + hex(x) + ", " + hex(y) + ")";
    expect_same_call("fdim" + at, [&] { return bn_fdim(x, y); }, [&] { return ::fdim(x, y); });
    expect_same_call("remainder" + at, [&] { return bn_remainder(x, y); }, [&] { return ::remainder(x, y); });
    int q1 = 99, q2 = 99;
    expect_same_call("remquo" + at, [&] { return bn_remquo(x, y, &q1); }, [&] { return ::remquo(x, y, &q2); });
    if (!std::isnan(x) && !std::isnan(y) && !std::isinf(x) && y != 0) EXPECT_EQ(q1, q2) << "remquo" << at;
    expect_same_call("nextafter" + at, [&] { return bn_nextafter(x, y); }, [&] { return ::nextafter(x, y); });
    long double ly = static_cast<long double>(y) * (1 + 0x1p-60L);
    expect_same_call("nexttoward" + at, [&] { return bn_nexttoward(x, ly); }, [&] { return ::nexttoward(x, ly); });
    expect_same_call("logb" + at, [&] { return bn_logb(x); }, [&] { return ::logb(x); });
    expect_same_call("ilogb" + at, [&] { return double(bn_ilogb(x)); }, [&] { return double(::ilogb(x)); });
    expect_same_call("lrint" + at, [&] { return double(bn_lrint(x)); }, [&] { return double(::lrint(x)); });
    expect_same_call("llrint" + at, [&] { return double(bn_llrint(x)); }, [&] { return double(::llrint(x)); });
    expect_same_call("lround" + at, [&] { return double(bn_lround(x)); }, [&] { return double(::lround(x)); });
    expect_same_call("llround" + at, [&] { return double(bn_llround(x)); }, [&] { return double(::llround(x)); });
    long n = i % 3 == 0 ? (i % 2 ? LONG_MAX : LONG_MIN) : long(y) % 3000;
    expect_same_call("scalbln" + at, [&] { return bn_scalbln(x, n); }, [&] { return ::scalbln(x, n); });
    float fx = float(x), fy = float(y);
    expect_same_call("nextafterf" + at, [&] { return double(bn_nextafterf(fx, fy)); }, [&] { return double(::nextafterf(fx, fy)); });
    expect_same_call("fdimf" + at, [&] { return double(bn_fdimf(fx, fy)); }, [&] { return double(::fdimf(fx, fy)); });
    expect_same_call("remquof" + at, [&] { return double(bn_remquof(fx, fy, &q1)); }, [&] { return double(::remquof(fx, fy, &q2)); });
    if (::testing::Test::HasFailure()) return;
  }
}

// fma on both forms, bit for bit with glibc (the processor's instruction here), also where
// the product alone would overflow or underflow and where the sum cancels.
TEST(C99Exact, FmaFormsMatchGlibc) {
  std::vector<double> a = arguments(43, scaled(100000)), b = arguments(44, scaled(100000)), c = arguments(45, scaled(100000));
  Rng rng(46);
  for (int v = 0; v < 2; v++) {
    const auto& form = bn::math::kFmaForms[v];
    if ((form.needs & ~bn::png::cpu_detected_features()) != 0) continue;
    for (size_t i = 0; i < a.size(); i++) {
      double x = a[i], y = b[i], z = c[i];
      if (i % 3 == 1) z = -x * y * (1 + linear(rng, -1e-10, 1e-10));  // cancellation
      if (i % 3 == 2) {
        x = std::ldexp(linear(rng, 1, 2), int(rng.between(-1100, 1100)));
        y = std::ldexp(linear(rng, 1, 2), int(rng.between(-1100, 1100)));
        z = std::ldexp(random_sign(rng, linear(rng, 1, 2)), int(rng.between(-1100, 1100)));
      }
      double got = form.fn(x, y, z), expected = ::fma(x, y, z);
      ASSERT_TRUE(same(got, expected)) << form.name << " fma(" << hex(x) << ", " << hex(y) << ", " << hex(z) << ") = "
                                       << hex(got) << ", glibc " << hex(expected);
      float fx = float(x), fy = float(y), fz = float(z);
      ASSERT_EQ(float_bits(bn_fmaf(fx, fy, fz)), float_bits(::fmaf(fx, fy, fz)))
          << "fmaf(" << hex(fx) << ", " << hex(fy) << ", " << hex(fz) << ")";
    }
  }
}

TEST(C99Exact, NanPayloads) {
  for (const char* tag : {"", "0", "123", "0x10", "010", "abc", "12x", "0x", "999999999999999999999"}) {
    EXPECT_EQ(bits_of(bn_nan(tag)), bits_of(::nan(tag))) << tag;
    EXPECT_EQ(float_bits(bn_nanf(tag)), float_bits(::nanf(tag))) << tag;
  }
}

struct Unary {
  const char* name;
  double (*ours)(double);
  double (*glibc)(double);
};

const Unary kInexact[] = {
    {"expm1", bn_expm1, ::expm1}, {"log1p", bn_log1p, ::log1p}, {"acosh", bn_acosh, ::acosh},
    {"asinh", bn_asinh, ::asinh}, {"atanh", bn_atanh, ::atanh}, {"erf", bn_erf, ::erf},
    {"erfc", bn_erfc, ::erfc},    {"lgamma", bn_lgamma, ::lgamma}, {"tgamma", bn_tgamma, ::tgamma},
};

// Zeros, infinities, NaN, poles, the edges of overflow and underflow: bit for bit, and errno.
TEST(C99SpecialValues, MatchGlibc) {
  const double edges[] = {0.0, INFINITY, NAN, 1, 2, 3, -1, -2, 0.5, 0x1p-1074, 0x1p-1022, 0x1p-60, 0x1p-27,
                          kMax, 1e300, 0x1p1020, 709.78, 709.79, 710, 38, 41, 26.5, 27.2, 27.3, 28, 171.6, 171.7,
                          -170.5, -184.5, -200.5, -1e10 - 0.5, 0x1p52, 0x1p53};
  for (const Unary& f : kInexact) {
    for (double e : edges) {
      for (double x : {e, -e}) {
        bn_errno = 0;
        bn_signgam = 0;
        double got = f.ours(x);
        int got_error = bn_errno, got_sign = bn_signgam;
        errno = 0;
        double expected = f.glibc(x);
        int expected_error = errno;
        bool exact = expected == 0 || !std::isfinite(expected) || (std::fabs(expected) < 0x1p53 && expected == std::trunc(expected));
        // inexact values are measured against MPFR below (glibc's tgamma is up to 5 ulp off)
        if (exact) EXPECT_TRUE(same(got, expected)) << f.name << "(" << hex(x) << ") = " << hex(got) << ", glibc " << hex(expected);
        EXPECT_EQ(got_error, expected_error) << f.name << "(" << hex(x) << ")";
        if (f.ours == bn_lgamma && !std::isnan(x)) EXPECT_EQ(got_sign, signgam) << "signgam at " << hex(x);
      }
    }
  }
}

#ifdef BN_HAVE_MPFR

struct Measured {
  const char* name;
  double (*ours)(double);
  double (*peer)(double);
  std::function<int(mpfr_ptr, mpfr_srcptr)> exact;
  std::vector<std::function<double(Rng&)>> regions;
};

TEST(C99Accuracy, WithinOneUlpOfMpfr) {
  auto rn = [](int (*f)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t)) {
    return [f](mpfr_ptr r, mpfr_srcptr x) { return f(r, x, MPFR_RNDN); };
  };
  auto lgamma_exact = [](mpfr_ptr r, mpfr_srcptr x) {
    int sign;
    return mpfr_lgamma(r, &sign, x, MPFR_RNDN);
  };
  auto bits = [](double lo, double hi) { return [=](Rng& r) { return random_sign(r, bits_between(r, lo, hi)); }; };
  auto lin = [](double lo, double hi) { return [=](Rng& r) { return linear(r, lo, hi); }; };
  const Measured functions[] = {
      {"expm1", bn_expm1, ::expm1, rn(mpfr_expm1), {bits(0x1p-60, 710), lin(-1, 1), lin(-0.4, 0.4), lin(-40, 10)}},
      {"log1p", bn_log1p, ::log1p, rn(mpfr_log1p),
       {[](Rng& r) { return bits_between(r, 0x1p-60, kMax); }, lin(-1, 1), [](Rng& r) { return -bits_between(r, 0x1p-60, 1); }}},
      {"acosh", bn_acosh, ::acosh, rn(mpfr_acosh),
       {[](Rng& r) { return bits_between(r, 1, kMax); }, lin(1, 3), [](Rng& r) { return 1 + bits_between(r, 0x1p-52, 0x1p-10); }}},
      {"asinh", bn_asinh, ::asinh, rn(mpfr_asinh), {bits(0x1p-60, kMax), lin(-3, 3)}},
      {"atanh", bn_atanh, ::atanh, rn(mpfr_atanh), {bits(0x1p-60, 1), lin(-1, 1), [](Rng& r) { return random_sign(r, 1 - bits_between(r, 0x1p-53, 0.1)); }}},
      {"erf", bn_erf, ::erf, rn(mpfr_erf), {bits(0x1p-1074, 7), lin(-3, 3), lin(1.9, 2.1)}},
      {"erfc", bn_erfc, ::erfc, rn(mpfr_erfc), {lin(-6, 28), lin(-2.1, 2.1), lin(1.9, 2.1), bits(0x1p-60, 30)}},
      {"lgamma", bn_lgamma, ::lgamma, lgamma_exact,
       {[](Rng& r) { return bits_between(r, 0x1p-60, 0x1p100); }, lin(0, 20), lin(0.75, 2.25), lin(100, 1e6),
        // negative arguments a fifth of the way and more from the integers, away from the zeros
        [](Rng& r) { return -double(r.between(3, 190)) - linear(r, 0.2, 0.8); },
        [](Rng& r) { return -linear(r, 1e5, 1e12) - 0.5; }}},
      {"tgamma", bn_tgamma, ::tgamma, rn(mpfr_gamma),
       {lin(0, 172), bits(0x1p-60, 171), [](Rng& r) { return -double(r.between(0, 189)) - linear(r, 0.05, 0.95); }}},
  };
  Rng rng(47);
  Exact exact, xe(53);
  for (const Measured& f : functions) {
    Worst ours, peer;
    for (int64_t i = 0; i < scaled(100000); i++) {
      double x = f.regions[i % f.regions.size()](rng);
      mpfr_set_d(xe.get(), x, MPFR_RNDN);
      f.exact(exact.get(), xe.get());
      mpfr_subnormalize(exact.get(), 0, MPFR_RNDN);
      double got = f.ours(x), theirs = f.peer(x), rounded = correctly_rounded(exact.get());
      ours.add(ulp_error(got, exact.get()), same(got, rounded), x);
      peer.add(ulp_error(theirs, exact.get()), same(theirs, rounded), x);
    }
    EXPECT_LE(ours.ulps, 1.0) << f.name << ": " << ours.ulps << " ulp at " << hex(ours.x);
    std::printf("%-6s worst %.4f ulp (x = %s) over %lld arguments, %lld not correctly rounded; glibc worst %.4f ulp\n",
                f.name, ours.ulps, hex(ours.x).c_str(), static_cast<long long>(ours.count),
                static_cast<long long>(ours.misrounded), peer.ulps);
  }
}

#endif

}  // namespace
