// pow(x, y) = exp(y log|x|). The accurate path takes log|x| and the product in double-double
// so that the exponential's argument is right to 2^-68 of itself: within 1 ulp up to the edges
// of overflow and through the subnormal range. The fast forms are pow_fast.h's.
#include "crt/math.h"
#include "crt/math/pow_fast.h"

using namespace bn::math;

namespace {

enum IntegerKind { kNotInteger, kOdd, kEven };

// Finite y: integers of 2^53 and more are all even.
IntegerKind integer_kind(double y) {
  int e = exponent_field(y) - kExponentBias;
  if (e < 0) return y == 0 ? kEven : kNotInteger;
  if (e >= 53) return kEven;
  if (e == 0) return abs_of(y) == 1 ? kOdd : kNotInteger;
  int fraction_bits = 52 - e;
  uint64_t b = bits_of(y);
  if (b & ((1ull << fraction_bits) - 1)) return kNotInteger;
  return (b >> fraction_bits) & 1 ? kOdd : kEven;
}

}  // namespace

namespace bn::math {

double pow_accurate(double x, double y) {
  if (y == 0 || x == 1) return 1.0;  // even when the other is a NaN
  if (is_nan(x) || is_nan(y)) return x + y;
  double ax = abs_of(x);
  if (is_inf(y)) {
    if (ax == 1) return 1.0;  // pow(-1, +-inf)
    return (ax < 1) == (y < 0) ? infinity() : 0.0;
  }
  IntegerKind kind = integer_kind(y);
  bool negative = sign_bit(x) && kind == kOdd;
  if (x == 0) return y < 0 ? range_infinity(negative) : with_sign(0.0, negative);
  if (is_inf(x)) return with_sign(y < 0 ? 0.0 : infinity(), negative);
  if (x < 0 && kind == kNotInteger) return domain_error();
  if (ax == 1) return negative ? -1.0 : 1.0;
  // With x != 1, |log x| >= 2^-53: from |y| = 2^64 on the result is far beyond both ends.
  if (abs_of(y) >= 0x1p64) return (ax > 1) == (y > 0) ? range_infinity(negative) : range_zero(negative);
  Dd l = log_dd(ax);
  Dd t = two_prod(y, l.hi);
  t = fast_two_sum(t.hi, t.lo + y * l.lo);
  if (t.hi > 710) return range_infinity(negative);
  if (t.hi < -746) return range_zero(negative);
  ScaledDd p = exp_dd(t.hi, t.lo);
  double r = scale_round(p.v, p.e);
  return negative ? -r : r;
}

}  // namespace bn::math

namespace {

// x^2 and x^0.5, Lua's commonest powers, are one correctly rounded operation where no range
// error can arise: x x for |x| in [2^-511, 2^511], the root for a positive normal x.
constexpr double kSquareSmallest = 0x1p-511;
constexpr double kPowLargestY = 0x1p996;
constexpr double kSquareLargest = 0x1p511;

// The range check and the rounding test are one branch, the exponential's arithmetic being safe
// on any argument; only a negative x, a square or a square root takes a branch before it.
template <typename Ops>
BN_MATH_INLINE double pow_form(double x, double y) {
  // one test for both: the bits of 2 and of 0.5 differ by 2^53 (the exponent field by 2)
  uint64_t by = bits_of(y) - bits_of(0.5);
  if (__builtin_expect((by & ~(1ull << 53)) == 0, 0)) {
    if (by != 0 && bits_within(bits_of(x) & ~kSignBit, bits_of(kSquareSmallest), bits_of(kSquareLargest))) return x * x;
    if (by == 0 && is_positive_normal(bits_of(x))) return sqrt_sd(x);
  }
  bool negative = false;
  if (sign_bit(x)) {
    IntegerKind kind = integer_kind(y);
    if (kind == kNotInteger) return pow_accurate(x, y);
    negative = kind == kOdd;
  }
  uint64_t ix = bits_of(x) & ~kSignBit;
  PowFast p = pow_fast<Ops>(ix, y);
  double z;
  // |y| below 2^996 too: the plain form's exact product splits y (beyond, log|x| can only be
  // 0, which pow_accurate answers)
  bool normal = bits_within(bits_of(p.t) & ~kSignBit, 0, bits_of(kExpFastLimit)) &
                ((bits_of(y) & ~kSignBit) < bits_of(kPowLargestY));
  if (__builtin_expect(is_positive_normal(ix) & normal & ends_agree(p.e.hi, p.e.lo, p.err, &z), 1)) {
    z *= pow2(p.e.e);
    return negative ? -z : z;
  }
  return pow_accurate(x, y);
}

double pow_plain(double x, double y) { return pow_form<PlainOps>(x, y); }
BN_FMA_FORM double pow_fma(double x, double y) { return pow_form<FmaOps>(x, y); }

bn::png::Choice<BinaryForm> gPowChoice;

}  // namespace

const Variant<BinaryForm> bn::math::kPowForms[2] = {{"fma", bn::png::kCpuFma, pow_fma}, {"plain", 0, pow_plain}};

double bn_pow(double x, double y) { return bn::png::choose(gPowChoice, kPowForms)(x, y); }
