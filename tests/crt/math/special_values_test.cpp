// Special values (the C standard's Annex F: signed zeros, infinities, NaNs, pow's and
// atan2's tables, the exact cases, overflow and underflow) bit for bit against glibc, a NaN
// matching any NaN, and the error each sets: EDOM, ERANGE or nothing, as glibc's errno.
// Where an edge argument gives an ordinary inexact value (sinh(2)), glibc is not always
// correctly rounded: those are held to 1 ulp of glibc here and measured against MPFR in
// accuracy_test.cpp; and where glibc's misrounding lands on an integer (pow(1 - 2^-53, 0.5) is
// 1 - 2^-53, glibc answers 1), the correctly rounded result, from MPFR, is accepted too.
#include <cerrno>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "crt/errno.h"
#include "crt/math.h"
#include "tests/crt/math/math_test_support.h"

namespace {

using namespace mathtest;

bool same(double a, double b) { return (std::isnan(a) && std::isnan(b)) || bits_of(a) == bits_of(b); }

// Zeros, infinities, NaNs and small integers: values Annex F or exactness fixes.
bool special(double v) { return v == 0 || !std::isfinite(v) || (std::fabs(v) < 0x1p53 && v == std::trunc(v)); }
bool special_argument(double v) { return v == 0 || !std::isfinite(v); }

bool within_one_ulp(double a, double b) {
  return std::isfinite(a) && std::isfinite(b) && std::fabs(a - b) <= std::fabs(std::nextafter(b, 2 * b) - b);
}

int bitwise_cases = 0;

const char* error_name(int e) { return e == 0 ? "none" : e == EDOM ? "EDOM" : e == ERANGE ? "ERANGE" : "other"; }

std::vector<double> with_negatives(std::vector<double> v) {
  size_t n = v.size();
  for (size_t i = 0; i < n; i++) v.push_back(-v[i]);
  return v;
}

// The arguments every function meets: zeros, infinities, NaN, and the edges of the ranges.
const std::vector<double>& unary_arguments() {
  static const std::vector<double> v = with_negatives({
      0.0, INFINITY, NAN, 1.0, 0x1.fffffffffffffp-1, 0x1.0000000000001p+0, 0.5, 2.0, 0x1p-1074,
      0x1.ffffffffffffep-1023, 0x1p-1022, 0x1p-27, 0x1p-60, 0x1.fffffffffffffp+1023, 0x1.921fb54442d18p+0,
      0x1.921fb54442d18p+1, 19.1, 22.0, 709.78, 709.79, 710.47, 710.48, 745.13, 745.14, 746.0, 1023.0,
      1024.0, 1074.0, 1075.0, 1076.0, 0x1p53, 0x1p1023,
  });
  return v;
}

// pow, atan2, hypot and fmod take every pair of these: the table entries of Annex F (odd and
// even integers small and large, non-integers, |x| on either side of 1) and the edges.
const std::vector<double>& binary_arguments() {
  static const std::vector<double> v = with_negatives({
      0.0, INFINITY, NAN, 1.0, 2.0, 3.0, 0.5, 1.5, 0x1p53, 0x1p53 + 2, 0x1.fffffffffffffp+52,
      0x1.fffffffffffffp+1023, 0x1p-1074, 0x1p-1022, 0x1.fffffffffffffp-1, 0x1.0000000000001p+0, 1075.0, 1024.0,
  });
  return v;
}

struct Unary {
  const char* name;
  double (*ours)(double);
  double (*glibc)(double);
};

struct Binary {
  const char* name;
  double (*ours)(double, double);
  double (*glibc)(double, double);
#ifdef BN_HAVE_MPFR
  int (*exact)(mpfr_ptr, mpfr_srcptr, mpfr_srcptr, mpfr_rnd_t);
#endif
};

// Whether v is f(x, y) correctly rounded (false without MPFR to say so).
bool correctly_rounded_binary(const Binary& f, double x, double y, double v) {
#ifdef BN_HAVE_MPFR
  Exact xe(53), ye(53), r(320);
  mpfr_set_d(xe.get(), x, MPFR_RNDN);
  mpfr_set_d(ye.get(), y, MPFR_RNDN);
  f.exact(r.get(), xe.get(), ye.get(), MPFR_RNDN);
  return bits_of(correctly_rounded(r.get())) == bits_of(v);
#else
  return false;
#endif
}

// Runs one call of each and compares result and error; true when they agree.
template <typename Ours, typename Theirs>
bool agree(bool special_arguments, Ours ours, Theirs theirs, double* got, double* expected, int* got_error,
           int* expected_error) {
  bn_errno = 0;
  *got = ours();
  *got_error = bn_errno;
  errno = 0;
  *expected = theirs();
  *expected_error = errno;
  if (*got_error != *expected_error) return false;
  if (special(*expected) || special(*got) || special_arguments) {
    bitwise_cases++;
    return same(*got, *expected);
  }
  return within_one_ulp(*got, *expected);
}

TEST(SpecialValues, UnaryMatchGlibc) {
  bitwise_cases = 0;
  const Unary functions[] = {
      {"exp", bn_exp, ::exp},       {"exp2", bn_exp2, ::exp2},    {"log", bn_log, ::log},
      {"log2", bn_log2, ::log2},    {"log10", bn_log10, ::log10}, {"sin", bn_sin, ::sin},
      {"cos", bn_cos, ::cos},       {"tan", bn_tan, ::tan},       {"asin", bn_asin, ::asin},
      {"acos", bn_acos, ::acos},    {"atan", bn_atan, ::atan},    {"sinh", bn_sinh, ::sinh},
      {"cosh", bn_cosh, ::cosh},    {"tanh", bn_tanh, ::tanh},    {"cbrt", bn_cbrt, ::cbrt},
      {"sqrt", bn_sqrt, ::sqrt},    {"fabs", bn_fabs, ::fabs},    {"floor", bn_floor, ::floor},
      {"ceil", bn_ceil, ::ceil},    {"trunc", bn_trunc, ::trunc}, {"round", bn_round, ::round},
      {"rint", bn_rint, ::rint},
  };
  int checked = 0;
  for (const Unary& f : functions) {
    for (double x : unary_arguments()) {
      double got, expected;
      int got_error, expected_error;
      bool ok = agree(special_argument(x), [&] { return f.ours(x); }, [&] { return f.glibc(x); }, &got, &expected, &got_error,
                      &expected_error);
      EXPECT_TRUE(ok) << f.name << "(" << hex(x) << ") = " << hex(got) << " " << error_name(got_error) << ", glibc "
                      << hex(expected) << " " << error_name(expected_error);
      checked++;
    }
  }
  std::printf("special values: %d unary cases compared with glibc, %d of them bit for bit\n", checked, bitwise_cases);
}

TEST(SpecialValues, BinaryMatchGlibc) {
  bitwise_cases = 0;
#ifdef BN_HAVE_MPFR
  const Binary functions[] = {{"pow", bn_pow, ::pow, mpfr_pow},
                              {"atan2", bn_atan2, ::atan2, mpfr_atan2},
                              {"hypot", bn_hypot, ::hypot, mpfr_hypot},
                              {"fmod", bn_fmod, ::fmod, mpfr_fmod}};
#else
  const Binary functions[] = {
      {"pow", bn_pow, ::pow}, {"atan2", bn_atan2, ::atan2}, {"hypot", bn_hypot, ::hypot}, {"fmod", bn_fmod, ::fmod}};
#endif
  int checked = 0;
  for (const Binary& f : functions) {
    for (double x : binary_arguments()) {
      for (double y : binary_arguments()) {
        double got, expected;
        int got_error, expected_error;
        bool special_arguments = special_argument(x) || special_argument(y);
        bool ok = agree(special_arguments, [&] { return f.ours(x, y); }, [&] { return f.glibc(x, y); }, &got, &expected,
                        &got_error, &expected_error);
        if (!ok && !special_arguments && got_error == expected_error && std::isfinite(got) && got != 0 &&
            within_one_ulp(got, expected))
          ok = correctly_rounded_binary(f, x, y, got);
        EXPECT_TRUE(ok) << f.name << "(" << hex(x) << ", " << hex(y) << ") = " << hex(got) << " "
                        << error_name(got_error) << ", glibc " << hex(expected) << " " << error_name(expected_error);
        checked++;
      }
    }
  }
  std::printf("special values: %d binary cases compared with glibc, %d of them bit for bit\n", checked, bitwise_cases);
}

// Overflow and underflow at the thresholds: ERANGE with an infinity or a zero, and nothing
// for the subnormal results just inside.
TEST(SpecialValues, RangeEdgesMatchGlibc) {
  struct Call {
    const char* what;
    double (*ours)();
    double (*glibc)();
  };
  const Call calls[] = {
      {"pow(10, 308.3)", [] { return bn_pow(10, 308.3); }, [] { return ::pow(10, 308.3); }},
      {"pow(10, -323.4)", [] { return bn_pow(10, -323.4); }, [] { return ::pow(10, -323.4); }},
      {"pow(10, -324)", [] { return bn_pow(10, -324); }, [] { return ::pow(10, -324); }},
      {"pow(-10, 309)", [] { return bn_pow(-10, 309); }, [] { return ::pow(-10, 309); }},
      {"pow(-10, -325)", [] { return bn_pow(-10, -325); }, [] { return ::pow(-10, -325); }},
      {"pow(2, -1074)", [] { return bn_pow(2, -1074); }, [] { return ::pow(2, -1074); }},
      {"pow(2, -1075)", [] { return bn_pow(2, -1075); }, [] { return ::pow(2, -1075); }},
      {"pow(2, 1023.99)", [] { return bn_pow(2, 1023.99); }, [] { return ::pow(2, 1023.99); }},
      {"pow(0.5, 1074.5)", [] { return bn_pow(0.5, 1074.5); }, [] { return ::pow(0.5, 1074.5); }},
      {"pow(1 + 2^-52, 2^62)", [] { return bn_pow(0x1.0000000000001p+0, 0x1p62); },
       [] { return ::pow(0x1.0000000000001p+0, 0x1p62); }},
      {"pow(1 - 2^-53, 2^64)", [] { return bn_pow(0x1.fffffffffffffp-1, 0x1p64); },
       [] { return ::pow(0x1.fffffffffffffp-1, 0x1p64); }},
      {"pow(-1, 2^64 + odd?)", [] { return bn_pow(-1, 0x1p64); }, [] { return ::pow(-1, 0x1p64); }},
      {"exp(-745.1332191019411)", [] { return bn_exp(-745.1332191019411); }, [] { return ::exp(-745.1332191019411); }},
      {"exp(-745.1332191019412)", [] { return bn_exp(-745.1332191019412); }, [] { return ::exp(-745.1332191019412); }},
      {"exp(709.782712893384)", [] { return bn_exp(709.782712893384); }, [] { return ::exp(709.782712893384); }},
      {"exp(709.7827128933841)", [] { return bn_exp(709.7827128933841); }, [] { return ::exp(709.7827128933841); }},
      {"exp2(-1074.5)", [] { return bn_exp2(-1074.5); }, [] { return ::exp2(-1074.5); }},
      {"exp2(-1075)", [] { return bn_exp2(-1075); }, [] { return ::exp2(-1075); }},
      {"exp2(1023.9999)", [] { return bn_exp2(1023.9999); }, [] { return ::exp2(1023.9999); }},
      {"sinh(710.4758600739439)", [] { return bn_sinh(710.4758600739439); }, [] { return ::sinh(710.4758600739439); }},
      {"sinh(-710.475860073944)", [] { return bn_sinh(-710.475860073944); }, [] { return ::sinh(-710.475860073944); }},
      {"cosh(710.4758600739439)", [] { return bn_cosh(710.4758600739439); }, [] { return ::cosh(710.4758600739439); }},
      {"cosh(710.475860073944)", [] { return bn_cosh(710.475860073944); }, [] { return ::cosh(710.475860073944); }},
      {"hypot(DBL_MAX, DBL_MAX)", [] { return bn_hypot(0x1.fffffffffffffp+1023, 0x1.fffffffffffffp+1023); },
       [] { return ::hypot(0x1.fffffffffffffp+1023, 0x1.fffffffffffffp+1023); }},
      {"hypot(1e308, 1e308)", [] { return bn_hypot(1e308, 1e308); }, [] { return ::hypot(1e308, 1e308); }},
      {"hypot(3 2^-1074, 4 2^-1074)", [] { return bn_hypot(0x3p-1074, 0x4p-1074); },
       [] { return ::hypot(0x3p-1074, 0x4p-1074); }},
      {"atan2(1e-300, 1e300)", [] { return bn_atan2(1e-300, 1e300); }, [] { return ::atan2(1e-300, 1e300); }},
      {"atan2(-1e-300, 1e300)", [] { return bn_atan2(-1e-300, 1e300); }, [] { return ::atan2(-1e-300, 1e300); }},
      {"atan2(1e-310, 2)", [] { return bn_atan2(1e-310, 2); }, [] { return ::atan2(1e-310, 2); }},
      {"atan2(1e-300, -1e300)", [] { return bn_atan2(1e-300, -1e300); }, [] { return ::atan2(1e-300, -1e300); }},
      {"ldexp(1, -1075)", [] { return bn_ldexp(1, -1075); }, [] { return ::ldexp(1, -1075); }},
      {"ldexp(1.5, -1074)", [] { return bn_ldexp(1.5, -1074); }, [] { return ::ldexp(1.5, -1074); }},
      {"ldexp(DBL_MAX, 1)", [] { return bn_ldexp(0x1.fffffffffffffp+1023, 1); },
       [] { return ::ldexp(0x1.fffffffffffffp+1023, 1); }},
      {"scalbn(-1, -2000)", [] { return bn_scalbn(-1, -2000); }, [] { return ::scalbn(-1, -2000); }},
  };
  for (const Call& c : calls) {
    double got, expected;
    int got_error, expected_error;
    bool ok = agree(false, c.ours, c.glibc, &got, &expected, &got_error, &expected_error);
    EXPECT_TRUE(ok) << c.what << " = " << hex(got) << " " << error_name(got_error) << ", glibc " << hex(expected) << " "
                    << error_name(expected_error);
  }
}

}  // namespace
