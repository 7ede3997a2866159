// The shared cores: the constant tables against MPFR, the two trigonometric reductions
// against each other and against MPFR, and the once-only rounding of scale_round.
#include <cmath>
#include <cstdio>

#include <gtest/gtest.h>

#include "crt/math.h"
#include "crt/math/kernels.h"
#include "tests/crt/math/math_test_support.h"

namespace {

using namespace mathtest;
using bn::math::Dd;

// |a - b| relative to |b|, both double-double.
double relative_gap(Dd a, Dd b) {
  double d = (a.hi - b.hi) + (a.lo - b.lo);
  return std::fabs(d) / std::fabs(b.hi);
}

// Below 2^30 the reductions must agree: the same quadrant, and r to 2^-100 of itself, or to
// 2^-85 where x lies within a few ulps of a multiple of pi/2 and r is 2^-50 of x.
TEST(Kernels, TrigReductionsAgreeBelow2To30) {
  Rng rng(11);
  const long double half_pi = 3.14159265358979323846264338327950288L / 2;
  for (int64_t i = 0; i < scaled(200000); i++) {
    bool near = i % 2;
    double x = bits_between(rng, 0x1p-10, 0x1.fffffffffffffp+29);
    if (near) x = ulps_away(static_cast<double>(std::floor(x / 2) * half_pi), rng.between(-2, 2));
    if (x < 0x1p-10) continue;
    Dd medium, huge;
    int nm = bn::math::reduce_half_pi_medium(x, &medium);
    int nh = bn::math::reduce_half_pi_huge(x, &huge);
    ASSERT_EQ(nm, nh) << hex(x);
    ASSERT_LE(relative_gap(medium, huge), near ? 0x1p-85 : 0x1p-100)
        << hex(x) << ": " << hex(medium.hi) << " " << hex(huge.hi);
  }
}

// The double closest to a multiple of pi/2 (6381956970095103 2^797, 2^-61 from it): its
// cosine is that distance, which a reduction with too few bits of 2/pi gets wrong (glibc
// 2.36 answers -0x1.14ae72e6ba227p-61, 8 ulps off).
TEST(Kernels, HardestReductionCase) {
  const double x = 0x1.6ac5b262ca1ffp+849;
  EXPECT_EQ(bn_cos(x), -0x1.14ae72e6ba22fp-61);
  EXPECT_EQ(bn_sin(x), 1.0);
  EXPECT_EQ(bn_cos(-x), -0x1.14ae72e6ba22fp-61);
  EXPECT_EQ(bn_sin(-x), -1.0);
  EXPECT_EQ(bn_tan(x), -0x1.d9ba9a7975636p+60);
}

#ifdef BN_HAVE_MPFR

// hi == RN(v) and lo == RN(v - hi).
void expect_pair(const double* pair, mpfr_srcptr v, const char* what, int index) {
  Exact rest(400);
  EXPECT_EQ(pair[0], mpfr_get_d(v, MPFR_RNDN)) << what << " " << index << ": hi should be " << hex(mpfr_get_d(v, MPFR_RNDN));
  mpfr_sub_d(rest.get(), v, pair[0], MPFR_RNDN);
  EXPECT_EQ(pair[1], mpfr_get_d(rest.get(), MPFR_RNDN)) << what << " " << index << ": lo should be "
                                                        << hex(mpfr_get_d(rest.get(), MPFR_RNDN));
}

TEST(Kernels, TablesMatchMpfr) {
  Exact v(400);
  for (int i = 45; i <= 91; i++) {
    mpfr_set_si(v.get(), i, MPFR_RNDN);
    mpfr_div_ui(v.get(), v.get(), 64, MPFR_RNDN);
    mpfr_log(v.get(), v.get(), MPFR_RNDN);
    expect_pair(bn::math::kLogTable[i - 45], v.get(), "log(i/64)", i);
  }
  for (int i = 1; i <= 16; i++) {
    mpfr_set_si(v.get(), i, MPFR_RNDN);
    mpfr_div_ui(v.get(), v.get(), 16, MPFR_RNDN);
    mpfr_atan(v.get(), v.get(), MPFR_RNDN);
    expect_pair(bn::math::kAtanTable[i - 1], v.get(), "atan(i/16)", i);
  }
  // 2/pi, 64 bits a word after a zero word
  Exact f(1400);
  mpfr_const_pi(f.get(), MPFR_RNDN);
  mpfr_ui_div(f.get(), 2, f.get(), MPFR_RNDN);
  EXPECT_EQ(bn::math::kTwoOverPiBits[0], 0u);
  for (int k = 1; k < 21; k++) {
    mpfr_mul_2ui(f.get(), f.get(), 64, MPFR_RNDN);
    Exact integral(1400);
    mpfr_trunc(integral.get(), f.get());
    mpfr_sub(f.get(), f.get(), integral.get(), MPFR_RNDN);
    EXPECT_EQ(bn::math::kTwoOverPiBits[k], mpfr_get_uj(integral.get(), MPFR_RNDN)) << "word " << k;
  }
}

TEST(Kernels, ConstantsMatchMpfr) {
  Exact pi(400), ln2(400), rest(400);
  mpfr_const_pi(pi.get(), MPFR_RNDN);
  mpfr_const_log2(ln2.get(), MPFR_RNDN);
  double pair[2] = {bn::math::kPiHi, bn::math::kPiLo};
  expect_pair(pair, pi.get(), "pi", 0);
  mpfr_div_2ui(pi.get(), pi.get(), 1, MPFR_RNDN);
  double half[2] = {bn::math::kPiOver2Hi, bn::math::kPiOver2Lo};
  expect_pair(half, pi.get(), "pi/2", 0);
  // the third part of pi/2 is what the first two leave
  mpfr_sub_d(rest.get(), pi.get(), bn::math::kPiOver2Hi, MPFR_RNDN);
  mpfr_sub_d(rest.get(), rest.get(), bn::math::kPiOver2Lo, MPFR_RNDN);
  EXPECT_EQ(bn::math::kPiOver2Third, mpfr_get_d(rest.get(), MPFR_RNDN));
  double l[2] = {bn::math::kLn2Hi, bn::math::kLn2Lo};
  expect_pair(l, ln2.get(), "ln2", 0);
  // ln2 in 42 bits and the rest: e * hi exact for |e| < 2^11, the pair within 2^-96 of ln2
  EXPECT_EQ(bits_of(bn::math::kLn2Hi42) & 0x7ff, 0u);
  mpfr_sub_d(rest.get(), ln2.get(), bn::math::kLn2Hi42, MPFR_RNDN);
  mpfr_sub_d(rest.get(), rest.get(), bn::math::kLn2Lo42, MPFR_RNDN);
  EXPECT_LT(std::fabs(mpfr_get_d(rest.get(), MPFR_RNDN)), 0x1p-96);
}

// r against x - n pi/2 from MPFR for huge arguments, where the integer method is the only
// way; to 2^-100 of r.
TEST(Kernels, HugeReductionMatchesMpfr) {
  Rng rng(12);
  Exact half_pi(1400), k(1400), r(1400);
  mpfr_const_pi(half_pi.get(), MPFR_RNDN);
  mpfr_div_2ui(half_pi.get(), half_pi.get(), 1, MPFR_RNDN);
  for (int64_t i = 0; i < scaled(20000); i++) {
    double x = i == 0 ? 0x1.6ac5b262ca1ffp+849 : bits_between(rng, 0x1p30, 0x1.fffffffffffffp+1023);
    Dd got;
    int n = bn::math::reduce_half_pi(x, &got);
    mpfr_set_d(k.get(), x, MPFR_RNDN);
    mpfr_div(k.get(), k.get(), half_pi.get(), MPFR_RNDN);
    mpfr_rint(k.get(), k.get(), MPFR_RNDN);
    mpfr_mul(r.get(), k.get(), half_pi.get(), MPFR_RNDN);
    mpfr_d_sub(r.get(), x, r.get(), MPFR_RNDN);
    mpfr_fmod_ui(k.get(), k.get(), 4, MPFR_RNDN);
    ASSERT_EQ(n, static_cast<int>(mpfr_get_si(k.get(), MPFR_RNDN))) << hex(x);
    mpfr_sub_d(r.get(), r.get(), got.hi, MPFR_RNDN);
    mpfr_sub_d(r.get(), r.get(), got.lo, MPFR_RNDN);
    ASSERT_LE(std::fabs(mpfr_get_d(r.get(), MPFR_RNDN)), std::fabs(got.hi) * 0x1p-100) << hex(x);
  }
}

// RN((hi + lo) 2^e) against MPFR for exponents around the subnormal range and overflow,
// with lo placed near the rounding boundaries, where rounding twice would go wrong.
TEST(Kernels, ScaleRoundRoundsOnce) {
  Rng rng(13);
  Exact v(256);
  for (int64_t i = 0; i < scaled(300000); i++) {
    double hi = random_sign(rng, linear(rng, 0.5, 4));
    // lo of about half an ulp of hi, so that hi + lo lies near a midpoint at some scale
    double lo = std::ldexp(hi, -int(rng.between(53, 60))) * (rng.coin() ? 1 : -1) * linear(rng, 0.9, 1.1);
    if (rng.coin()) lo = std::ldexp(hi, -53) * (rng.coin() ? 1 : -1);
    Dd d = bn::math::fast_two_sum(hi, lo);
    int e = rng.coin() ? int(rng.between(-1090, -1015)) : int(rng.between(1015, 1030));
    mpfr_set_d(v.get(), d.hi, MPFR_RNDN);
    mpfr_add_d(v.get(), v.get(), d.lo, MPFR_RNDN);
    mpfr_mul_2si(v.get(), v.get(), e, MPFR_RNDN);
    double expected = mpfr_get_d(v.get(), MPFR_RNDN);
    double got = bn::math::scale_round(d, e);
    ASSERT_EQ(bits_of(got), bits_of(expected)) << hex(d.hi) << " + " << hex(d.lo) << " times 2^" << e;
  }
}

#endif

}  // namespace
