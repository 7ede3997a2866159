// The fast forms of the transcendental functions. Each computes its result as hi + lo in double
// arithmetic together with a bound on the error, and returns the rounded sum only when the bound
// decides the rounding (every value within the bound rounds alike): the result is then the
// correctly rounded one. Otherwise, for about one argument in a thousand, the function takes
// its double-double path (kernels.h).
//
// Each fast form is written once, as a template over the arithmetic it uses, and built twice:
// PlainOps for baseline x86-64 (SSE2, exact products split the Dekker way) and FmaOps for
// processors with fused multiply-add. The library is built with -ffp-contract=off, so a fused
// multiply-add appears only where FmaOps asks for one. The forms of each function are listed in
// a table (codec/cpu/cpu.h) and chosen once; when both accept an argument they return the same
// correctly rounded result.
#pragma once
#include <stdint.h>

#include "codec/cpu/cpu.h"
#include "crt/math/dd.h"

namespace bn::math {

#define BN_MATH_INLINE __attribute__((always_inline)) inline
#define BN_FMA_FORM __attribute__((target("fma")))

struct PlainOps {
  static constexpr bool kFused = false;
  static BN_MATH_INLINE double mul_add(double a, double b, double c) { return a * b + c; }
  static BN_MATH_INLINE Dd mul_exact(double a, double b) { return two_prod(a, b); }
  // a b + c as hi + lo for |a b| <= |c|/2: the exact product, then a fast two-sum.
  static BN_MATH_INLINE Dd mul_add_split(double a, double b, double c) {
    Dd p = two_prod(a, b);
    Dd s = fast_two_sum(c, p.hi);
    return {s.hi, s.lo + p.lo};
  }
};

// Only ever inlined into a function built with BN_FMA_FORM, where __builtin_fma is one
// instruction.
struct FmaOps {
  static constexpr bool kFused = true;
  static BN_MATH_INLINE double mul_add(double a, double b, double c) { return __builtin_fma(a, b, c); }
  static BN_MATH_INLINE Dd mul_exact(double a, double b) {
    double p = a * b;
    return {p, __builtin_fma(a, b, -p)};
  }
  // hi = RN(a b + c), and its rounding error rounded once: c - hi is exact (Sterbenz: |a b| <=
  // |c|/2), so lo = RN(a b + (c - hi)) is within 2^-53 of the error.
  static BN_MATH_INLINE Dd mul_add_split(double a, double b, double c) {
    double hi = __builtin_fma(a, b, c);
    return {hi, __builtin_fma(a, b, c - hi)};
  }
};

// The value lies within err of hi + lo, |lo| well below |hi|. The sum rounds as the value does
// when both ends of that interval round alike: the rounding boundaries near hi lie at multiples
// of half its ulp from it, which are doubles, so rounding lo +- err never moves an end across
// one.
BN_MATH_INLINE bool rounding_decided(double hi, double lo, double err, double* result) {
  double a = hi + (lo - err), b = hi + (lo + err);
  *result = a;
  return a == b;
}

// As rounding_decided, with the two ends compared by their bits: one integer comparison, for
// the forms that fold their range check into the same branch. Equal NaNs pass: each form's
// range keeps its arithmetic finite (the plain forms' exact products split a factor times
// 2^27 + 1, so their factors stay below 2^996).
BN_MATH_INLINE bool ends_agree(double hi, double lo, double err, double* result) {
  double a = hi + (lo - err), b = hi + (lo + err);
  *result = a;
  return bits_of(a) == bits_of(b);
}

// A fast form's value before its rounding test: (hi + lo) 2^e within err 2^e of the exact one.
struct FastValue {
  double hi, lo, err;
  int e;
};

// lo <= bits <= hi for the bits of two doubles of one sign: the unsigned difference wraps.
BN_MATH_INLINE bool bits_within(uint64_t bits, uint64_t lo, uint64_t hi) { return bits - lo <= hi - lo; }

// a - q b, exactly when q lies within an ulp or two of a/b: one fused multiply-add, or the
// exact product with a - hi exact by Sterbenz's lemma.
template <typename Ops>
BN_MATH_INLINE double remainder_of(double a, double b, double q) {
  if constexpr (Ops::kFused) return Ops::mul_add(-q, b, a);
  Dd p = Ops::mul_exact(q, b);
  return (a - p.hi) - p.lo;
}

using UnaryForm = double (*)(double);
using BinaryForm = double (*)(double, double);
using bn::png::Variant;

// The forms of each function, best first, for the tests that hold them to one another.
extern const Variant<UnaryForm> kExpForms[2], kExp2Forms[2], kLogForms[2], kLog2Forms[2], kLog10Forms[2];
extern const Variant<UnaryForm> kSinForms[2], kCosForms[2], kTanForms[2];
extern const Variant<UnaryForm> kAtanForms[2], kAsinForms[2], kAcosForms[2];
extern const Variant<UnaryForm> kSinhForms[2], kCoshForms[2], kTanhForms[2], kCbrtForms[2];
extern const Variant<BinaryForm> kPowForms[2], kAtan2Forms[2], kHypotForms[2];
extern const Variant<double (*)(double, double, double)> kFmaForms[2];

// The tables of fast_tables.cpp (scripts/gen-math-tables), each pair hi = RN(v), lo = RN(v - hi).
struct LogEntry {
  double invc;              // 8 significant bits
  double logc_hi, logc_lo;  // -log(invc), the high part on the grid of 2^-42
  double log2c_hi, log2c_lo;  // -log2(invc), the same way
};
extern const double kExp2Fine[128][2];  // 2^(j/128)
extern const LogEntry kLogFine[128];    // by the top mantissa bits of x - kLogTableOrigin (log_fast.h)
extern const double kSinTable[128][2];  // sin(j pi/64)
extern const double kAtanIntervals[33][12];  // atan(i/32 + h), see arc_fast.h
extern const double kAsinIntervals[33][11];  // asin(i/64 + h)
extern const double kAsinUpperIntervals[64][12];  // asin(1 - c_t + h), c_t by the bits of 1 - |x|
extern const double kAcosFactorIntervals[2][10];  // acos(1 - t)/sqrt(2t) at t = i/32 + h

// The double-double paths the fast forms fall back on, with every special case: the functions
// as they are without a fast form. BN_MATH_FALLBACK keeps one out of line where a form that
// inlined it would set up a stack frame for it on every call.
#define BN_MATH_FALLBACK __attribute__((noinline))
double exp_accurate(double x);
double exp2_accurate(double x);
double log_accurate(double x);
double log2_accurate(double x);
double log10_accurate(double x);
double pow_accurate(double x, double y);
double sin_accurate(double x);
double cos_accurate(double x);
double tan_accurate(double x);
BN_MATH_FALLBACK double atan_accurate(double x);
BN_MATH_FALLBACK double atan2_accurate(double y, double x);
BN_MATH_FALLBACK double asin_accurate(double x);
BN_MATH_FALLBACK double acos_accurate(double x);
BN_MATH_FALLBACK double sinh_accurate(double x);
BN_MATH_FALLBACK double cosh_accurate(double x);
BN_MATH_FALLBACK double tanh_accurate(double x);
BN_MATH_FALLBACK double cbrt_accurate(double x);
BN_MATH_FALLBACK double hypot_accurate(double x, double y);

}  // namespace bn::math
