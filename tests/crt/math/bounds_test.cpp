// The fast forms' error bounds against MPFR: over arguments spread through each form's range
// (and where its bound is tightest: interval edges, arguments near 1, large exponents), the
// exact value lies within err of hi + lo, in the plain arithmetic and in the fused one where
// this processor has it. A bound that fails here would let a fast form return a misrounded
// result as if it were decided.
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "codec/cpu/cpu.h"
#include "crt/math/arc_fast.h"
#include "crt/math/exp_fast.h"
#include "crt/math/hyperbolic_fast.h"
#include "crt/math/log_fast.h"
#include "crt/math/pow_fast.h"
#include "crt/math/trig_fast.h"
#include "tests/crt/math/math_test_support.h"

#ifdef BN_HAVE_MPFR

namespace {

using namespace mathtest;
using namespace bn::math;
using Args = std::pair<double, double>;

// The value (hi + lo + tail) 2^e, within err 2^e of the exact one where the form takes the
// argument at all (in_range).
struct Sample {
  double hi, lo, err;
  int e;
  bool in_range = true;
  double tail = 0;
};

template <typename Ops>
Sample exp_sample(Args a) {
  ExpReduced q = exp_reduce<Ops>(a.first);
  ExpFast f = exp_fast_reduced<Ops>(q.k, q.r, q.rl);
  return {f.hi, f.lo, kExpFastError, f.e};
}

template <typename Ops>
Sample exp2_sample(Args a) {
  ExpReduced q = exp2_reduce<Ops>(a.first);
  ExpFast f = exp_fast_reduced<Ops>(q.k, q.r, q.rl);
  return {f.hi, f.lo, kExpFastError, f.e};
}

template <typename Ops, LogFast (*fast)(uint64_t)>
Sample log_sample(Args a) {
  LogFast l = fast(mathtest::bits_of(a.first));
  return {l.hi, l.lo, l.err, 0};
}

template <typename Ops>
Sample pow_sample(Args a) {
  PowFast p = pow_fast<Ops>(mathtest::bits_of(a.first), a.second);
  return {p.e.hi, p.e.lo, p.err, p.e.e, std::fabs(p.t) <= kExpFastLimit};
}

// sin (offset 0) or cos (offset 32) through trig_sum, from either reduction.
template <typename Ops, int offset>
Sample trig_sample(Args a) {
  double x = a.first;
  TrigReduced q = trig_reduce_finite<Ops>(x);
  Dd s = trig_sum<Ops>(q.k + offset, trig_powers<Ops>(q.r), q.r, q.rl);
  return {s.hi, s.lo, Ops::mul_add(std::fabs(s.hi), kTrigRelativeError, kTrigAbsoluteError), 0, q.ok};
}

// The inverse trigonometric sums as their forms take them: atan_unit of min(|x|, 1/|x|) with
// 1/|x| in two parts; asin_half of |x| up to 1/2, asin_upper_table up to 31/32 and acos_upper
// above (before the multiple of pi/2 each form adds, whose effect on the relative error the
// forms' bounds take); acos up to 31/32 as its form adds pi/2 to either asin table's row.
template <typename Ops>
Sample atan_sample(Args a) {
  double ax = std::fabs(a.first), inv = 1 / ax;
  Dd g = ax <= 1 ? atan_unit<Ops>(ax, 0) : atan_unit<Ops>(inv, remainder_of<Ops>(1.0, ax, inv) * inv);
  return {g.hi, g.lo, std::fabs(g.hi) * kAtanSumError, 0};
}

template <typename Ops>
Sample asin_sample(Args a) {  // asin(|x|) for |x| <= 1/2
  Dd g = asin_half<Ops>(std::fabs(a.first));
  return {g.hi, g.lo, std::fabs(g.hi) * kAsinSumError, 0};
}

template <typename Ops>
Sample asin_upper_sample(Args a) {  // asin(|x|) for |x| in (1/2, 31/32]
  AsinSum g = asin_upper_table<Ops>(std::fabs(a.first));
  Sample s = {g.hi, g.lo, std::fabs(g.hi) * kAsinUpperSumError, 0};
  s.tail = g.tail;
  return s;
}

template <typename Ops>
Sample acos_sample(Args a) {  // acos(|x|) for |x| in (31/32, 1)
  Dd g = acos_upper<Ops>(std::fabs(a.first));
  return {g.hi, g.lo, std::fabs(g.hi) * kAcosUpperError, 0};
}

template <typename Ops>
Sample acos_half_sample(Args a) {  // acos(x) for |x| <= 1/2
  double h, k = -std::copysign(1.0, a.first);
  const double* row = asin_half_row(std::fabs(a.first), &h);
  Dd v = half_pi_plus<Ops>(row, k, h);
  Sample s = {v.hi, v.lo, v.hi * kAcosError, 0};
  s.tail = k * interval_rest<Ops, 8>(row, h);
  return s;
}

template <typename Ops>
Sample acos_table_sample(Args a) {  // acos(x) for |x| in (1/2, 31/32]
  double h, k = -std::copysign(1.0, a.first);
  const double* row = asin_upper_row(std::fabs(a.first), &h);
  Dd v = half_pi_plus<Ops>(row, k, h);
  Sample s = {v.hi, v.lo, Ops::mul_add(row[0], kAcosUpperTableError, kAcosSumsError), 0};
  s.tail = k * asin_upper_rest<Ops>(row, h);
  return s;
}

template <typename Ops, FastValue (*fast)(double)>
Sample value_sample(Args a) {
  FastValue v = fast(std::fabs(a.first));
  return {v.hi, v.lo, v.err, v.e};
}

template <typename Ops>
Sample tan_sample(Args a) {
  double x = a.first;
  TrigReduced q = trig_reduce_finite<Ops>(x);
  bool large;
  FastValue t = tan_fast<Ops>(q, &large);
  return {t.hi, t.lo, t.err, t.e, q.ok && large};
}

template <typename Ops>
Sample atan2_sample(Args a) {
  bool inside;
  FastValue v = atan2_fast<Ops>(a.first, a.second, &inside);
  return {v.hi, v.lo, v.err, v.e, inside};
}

using SampleFn = Sample (*)(Args);

#define BN_BOTH_FORMS(name, ...)                                               \
  Sample name##_plain(Args a) {                                                \
    using Ops = PlainOps;                                                      \
    return __VA_ARGS__(a);                                                     \
  }                                                                            \
  BN_FMA_FORM Sample name##_fma(Args a) {                                      \
    using Ops = FmaOps;                                                        \
    return __VA_ARGS__(a);                                                     \
  }

BN_BOTH_FORMS(exp, exp_sample<Ops>)
BN_BOTH_FORMS(exp2, exp2_sample<Ops>)
BN_BOTH_FORMS(pow, pow_sample<Ops>)
BN_BOTH_FORMS(sin, trig_sample<Ops, 0>)
BN_BOTH_FORMS(atan, atan_sample<Ops>)
BN_BOTH_FORMS(asin, asin_sample<Ops>)
BN_BOTH_FORMS(acos, acos_sample<Ops>)
BN_BOTH_FORMS(asin_upper, asin_upper_sample<Ops>)
BN_BOTH_FORMS(acos_half, acos_half_sample<Ops>)
BN_BOTH_FORMS(acos_table, acos_table_sample<Ops>)
BN_BOTH_FORMS(tan, tan_sample<Ops>)
BN_BOTH_FORMS(atan2, atan2_sample<Ops>)
BN_BOTH_FORMS(sinh, value_sample<Ops, sinh_fast<Ops>>)
BN_BOTH_FORMS(cosh, value_sample<Ops, cosh_fast<Ops>>)
BN_BOTH_FORMS(tanh, value_sample<Ops, tanh_fast<Ops>>)
BN_BOTH_FORMS(cos, trig_sample<Ops, 32>)
Sample log_plain(Args a) { return log_sample<PlainOps, log_fast<PlainOps>>(a); }
BN_FMA_FORM Sample log_fma(Args a) { return log_sample<FmaOps, log_fast<FmaOps>>(a); }
Sample log2_plain(Args a) { return log_sample<PlainOps, log2_fast<PlainOps>>(a); }
BN_FMA_FORM Sample log2_fma(Args a) { return log_sample<FmaOps, log2_fast<FmaOps>>(a); }
Sample log10_plain(Args a) { return log_sample<PlainOps, log10_fast<PlainOps>>(a); }
BN_FMA_FORM Sample log10_fma(Args a) { return log_sample<FmaOps, log10_fast<FmaOps>>(a); }

using Exact2 = std::function<void(mpfr_ptr, double, double)>;

struct Bound {
  const char* name;
  SampleFn plain, fma;
  Exact2 exact;
  std::function<Args(Rng&)> args;
};

Exact2 unary(int (*f)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t)) {
  return [f](mpfr_ptr out, double x, double) {
    Exact in(53);
    mpfr_set_d(in.get(), x, MPFR_RNDN);
    f(out, in.get(), MPFR_RNDN);
  };
}

Args one(double x) { return {x, 0}; }

// Positive normal doubles where the logarithms' bounds are tightest: near 1, at the edges of
// the table's intervals, and anywhere.
double log_argument(Rng& r) {
  switch (r.between(0, 3)) {
    case 0: return 1 + linear(r, -1, 1) * std::ldexp(1, -int(r.between(1, 52)));
    case 1: {
      double edge = mathtest::from_bits(kLogTableOrigin + (uint64_t(r.between(0, 128)) << 45));
      return std::ldexp(ulps_away(edge, r.between(-3, 3)), int(r.between(-2, 2)));
    }
    case 2: return linear(r, 0.5, 2);
    default: return bits_between(r, 0x1p-1022, 0x1.fffffffffffffp+1023);
  }
}

// Where the trigonometric sums are tightest: j = 1 with r near -pi/128, near multiples of pi/64
// and of pi/2, small and huge arguments.
double trig_argument(Rng& r) {
  switch (r.between(0, 4)) {
    case 0: return linear(r, -10, 10);
    case 1: return random_sign(r, (r.between(1, 3) - linear(r, 0.5, 0.5001)) * (M_PI / 64));
    case 2: return ulps_away(double(r.between(-1300000, 1300000)) * (M_PI / 64), r.between(-1000, 1000));
    case 3: return random_sign(r, bits_between(r, 0x1p-26, 0x1p16));
    default: return random_sign(r, bits_between(r, 0x1p16, 0x1.fffffffffffffp+1023));
  }
}

// Doubles in [lo, hi] or [-hi, -lo], linear and log-uniform.
double either_sign(Rng& r, double lo, double hi) { return random_sign(r, r.coin() ? linear(r, lo, hi) : bits_between(r, lo, hi)); }

// |x| in (1/2, 31/32], where the rows of kAsinUpperIntervals lie: anywhere, near 1/2 and 31/32,
// and about the rows' edges in t = 1 - |x|, 2^(b-5) (1 + j/16).
double upper_table_argument(Rng& r) {
  double x;
  switch (r.between(0, 2)) {
    case 0: x = linear(r, 0.5, kAsinTableLimit); break;
    case 1: x = 1 - bits_between(r, 1.0 / 32, 0.5); break;
    default: {
      double edge = std::ldexp(1 + r.between(0, 16) / 16.0, int(r.between(0, 3)) - 5);
      x = 1 - ulps_away(edge, r.between(-40, 40));
      break;
    }
  }
  return x > 0.5 && x <= kAsinTableLimit ? x : 0.75;
}

Exact2 absolute(int (*f)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t)) {  // f(|x|)
  return [f](mpfr_ptr out, double x, double) {
    Exact in(53);
    mpfr_set_d(in.get(), std::fabs(x), MPFR_RNDN);
    f(out, in.get(), MPFR_RNDN);
  };
}

const Bound kBounds[] = {
    {"exp", exp_plain, exp_fma, unary(mpfr_exp),
     [](Rng& r) {
       switch (r.between(0, 2)) {
         case 0: return one(linear(r, -kExpFastLimit, kExpFastLimit));
         case 1: return one(random_sign(r, bits_between(r, 0x1p-54, kExpFastLimit)));
         default: return one(r.between(-130000, 130000) * (M_LN2 / 128) + linear(r, -1e-12, 1e-12));
       }
     }},
    {"exp2", exp2_plain, exp2_fma, unary(mpfr_exp2),
     [](Rng& r) {
       return one(r.coin() ? linear(r, -1021, 1021) : r.between(-130000, 130000) / 128.0 + linear(r, -1e-9, 1e-9));
     }},
    {"log", log_plain, log_fma, unary(mpfr_log), [](Rng& r) { return one(log_argument(r)); }},
    {"log2", log2_plain, log2_fma, unary(mpfr_log2), [](Rng& r) { return one(log_argument(r)); }},
    {"log10", log10_plain, log10_fma, unary(mpfr_log10), [](Rng& r) { return one(log_argument(r)); }},
    {"pow", pow_plain, pow_fma,
     [](mpfr_ptr out, double x, double y) {
       Exact xe(53), ye(53);
       mpfr_set_d(xe.get(), x, MPFR_RNDN);
       mpfr_set_d(ye.get(), y, MPFR_RNDN);
       mpfr_pow(out, xe.get(), ye.get(), MPFR_RNDN);
     },
     [](Rng& r) {
       double x = log_argument(r);
       if (x == 1) x = 2;
       double t = r.coin() ? linear(r, -50, 50) : linear(r, -700, 700);
       return Args{x, r.between(0, 3) == 0 ? double(r.between(-40, 40)) : t / std::log(x)};
     }},
    {"sin", sin_plain, sin_fma, unary(mpfr_sin), [](Rng& r) { return one(trig_argument(r)); }},
    {"cos", cos_plain, cos_fma, unary(mpfr_cos), [](Rng& r) { return one(trig_argument(r)); }},
    {"tan", tan_plain, tan_fma, unary(mpfr_tan), [](Rng& r) { return one(trig_argument(r)); }},
    {"atan2", atan2_plain, atan2_fma,
     [](mpfr_ptr out, double y, double x) {  // the angle of (|x|, |y|) with x's sign
       Exact ye(53), xe(53);
       mpfr_set_d(ye.get(), std::fabs(y), MPFR_RNDN);
       mpfr_set_d(xe.get(), x, MPFR_RNDN);
       mpfr_atan2(out, ye.get(), xe.get(), MPFR_RNDN);
     },
     [](Rng& r) {
       double y = either_sign(r, 0x1p-20, 0x1p20);
       double x = r.coin() ? either_sign(r, 0x1p-20, 0x1p20) : random_sign(r, std::fabs(y) * linear(r, 0.9, 1.1));
       return Args{y, x};
     }},
    {"sinh", sinh_plain, sinh_fma, absolute(mpfr_sinh), [](Rng& r) { return one(either_sign(r, kHyperbolicSeriesLimit, 709)); }},
    {"cosh", cosh_plain, cosh_fma, absolute(mpfr_cosh), [](Rng& r) { return one(either_sign(r, 0x1p-27, 709)); }},
    {"tanh", tanh_plain, tanh_fma, absolute(mpfr_tanh), [](Rng& r) { return one(either_sign(r, kHyperbolicSeriesLimit, 22)); }},
    {"atan", atan_plain, atan_fma,
     [](mpfr_ptr out, double x, double) {  // atan(min(|x|, 1/|x|))
       Exact v(400);
       mpfr_set_d(v.get(), std::fabs(x), MPFR_RNDN);
       if (std::fabs(x) > 1) mpfr_ui_div(v.get(), 1, v.get(), MPFR_RNDN);
       mpfr_atan(out, v.get(), MPFR_RNDN);
     },
     [](Rng& r) {
       switch (r.between(0, 2)) {
         case 0: return one(linear(r, -10, 10));
         case 1: return one(random_sign(r, bits_between(r, 0x1p-27, 0x1p60)));
         default: return one(random_sign(r, r.between(0, 32) / 32.0 + linear(r, -1.0 / 64, 1.0 / 64)));
       }
     }},
    {"asin", asin_plain, asin_fma, absolute(mpfr_asin),
     [](Rng& r) {
       switch (r.between(0, 2)) {
         case 0: return one(linear(r, -0.5, 0.5));
         case 1: return one(random_sign(r, bits_between(r, 0x1p-26, 0.5)));
         default: return one(random_sign(r, r.between(0, 32) / 64.0 + linear(r, -1.0 / 128, 1.0 / 128)));
       }
     }},
    {"asin_upper", asin_upper_plain, asin_upper_fma, absolute(mpfr_asin), [](Rng& r) { return one(upper_table_argument(r)); }},
    {"acos", acos_plain, acos_fma, absolute(mpfr_acos),
     [](Rng& r) {
       double x;
       switch (r.between(0, 2)) {
         case 0: x = linear(r, kAsinTableLimit, 1); break;
         case 1: x = 1 - bits_between(r, 0x1p-53, 1.0 / 32); break;
         default: x = 1 - (r.between(0, 1) / 32.0 + linear(r, -1.0 / 64, 1.0 / 64)); break;
       }
       return one(random_sign(r, x > kAsinTableLimit && x < 1 ? x : 0.99));
     }},
    {"acos_half", acos_half_plain, acos_half_fma, unary(mpfr_acos),
     [](Rng& r) {
       switch (r.between(0, 2)) {
         case 0: return one(linear(r, -0.5, 0.5));
         case 1: return one(random_sign(r, bits_between(r, 0x1p-60, 0.5)));
         default: return one(random_sign(r, r.between(0, 32) / 64.0 + linear(r, -1.0 / 128, 1.0 / 128)));
       }
     }},
    {"acos_table", acos_table_plain, acos_table_fma, unary(mpfr_acos), [](Rng& r) { return one(random_sign(r, upper_table_argument(r))); }},
};

void PrintTo(const Bound& b, std::ostream* out) { *out << b.name; }

class FastBounds : public ::testing::TestWithParam<Bound> {};

TEST_P(FastBounds, HoldAgainstMpfr) {
  const Bound& b = GetParam();
  bool fused = (bn::png::cpu_detected_features() & bn::png::kCpuFma) != 0;
  Rng rng(std::hash<std::string>{}(b.name));
  Exact exact(320), got(320);
  double worst = 0;
  Args worst_at{0, 0};
  int worst_form = 0;
  int64_t n = scaled(200000);
  for (int64_t i = 0; i < n; i++) {
    Args a = b.args(rng);
    b.exact(exact.get(), a.first, a.second);
    if (!mpfr_number_p(exact.get()) || mpfr_zero_p(exact.get())) continue;
    for (int form = 0; form < (fused ? 2 : 1); form++) {
      Sample s = (form ? b.fma : b.plain)(a);
      if (!s.in_range) continue;
      // |hi + lo - exact 2^-e| / err
      mpfr_set_d(got.get(), s.hi, MPFR_RNDN);
      mpfr_add_d(got.get(), got.get(), s.lo, MPFR_RNDN);
      mpfr_add_d(got.get(), got.get(), s.tail, MPFR_RNDN);
      mpfr_mul_2si(got.get(), got.get(), s.e, MPFR_RNDN);
      mpfr_sub(got.get(), got.get(), exact.get(), MPFR_RNDN);
      mpfr_mul_2si(got.get(), got.get(), -s.e, MPFR_RNDN);
      double ratio = std::fabs(mpfr_get_d(got.get(), MPFR_RNDN)) / s.err;
      ASSERT_LE(ratio, 1.0) << b.name << (form ? " fma" : " plain") << "(" << hex(a.first) << ", " << hex(a.second)
                            << "): hi " << hex(s.hi) << " lo " << hex(s.lo) << " err " << hex(s.err);
      if (ratio > worst) {
        worst = ratio;
        worst_at = a;
        worst_form = form;
      }
    }
  }
  std::printf("%-6s worst error %.3f of the bound (%s form, at %s, %s) over %lld arguments%s\n", b.name, worst,
              worst_form ? "fma" : "plain", hex(worst_at.first).c_str(), hex(worst_at.second).c_str(),
              static_cast<long long>(n), fused ? ", both forms" : ", plain form only");
}

INSTANTIATE_TEST_SUITE_P(Forms, FastBounds, ::testing::ValuesIn(kBounds),
                         [](const ::testing::TestParamInfo<Bound>& info) { return std::string(info.param.name); });

}  // namespace

#endif
