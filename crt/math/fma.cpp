// fma(x, y, z) = x y + z rounded once. The plain form works on the integer significands: the
// 106-bit product and z, both placed with their top bit at bit 125 of a 128-bit integer, are
// aligned (the bits shifted out of the smaller folded into a sticky bit), added, and rounded to
// nearest even at the place the result's exponent gives, subnormal or not. The other form is
// the processor's instruction.
#include "crt/math.h"
#include "crt/math/fast.h"

using namespace bn::math;

namespace {

using u128 = unsigned __int128;

constexpr int kTopBit = 125;

// |v| = m 2^e with m < 2^53 and the top bit of m set (normalized also for subnormals).
struct Unpacked {
  uint64_t m;
  int e;
};

Unpacked unpack(double v) {
  uint64_t b = bits_of(v) & ~kSignBit;
  int field = static_cast<int>(b >> 52);
  uint64_t m = b & kMantissaMask;
  int e;
  if (field == 0) {
    int shift = __builtin_clzll(m) - 11;
    m <<= shift;
    e = 1 - kExponentBias - 52 - shift;
  } else {
    m |= 1ull << 52;
    e = field - kExponentBias - 52;
  }
  return {m, e};
}

int top_bit(u128 v) {
  uint64_t hi = static_cast<uint64_t>(v >> 64);
  return hi ? 127 - __builtin_clzll(hi) : 63 - __builtin_clzll(static_cast<uint64_t>(v));
}

// v >> n, with a set low bit when any bit shifted out was set.
u128 shift_right_sticky(u128 v, int n) {
  if (n <= 0) return v;
  if (n >= 127) return v != 0;
  u128 out = v >> n;
  return out | ((out << n) != v);
}

// RN(v 2^e) for v > 0 with a sticky low bit: 53 bits kept, or fewer below 2^-1022.
double round_scaled(u128 v, int e, bool negative) {
  int top = top_bit(v);
  int shift = top - 52;
  if (top + e < -1022) shift = -1074 - e;  // subnormal: the last bit kept weighs 2^-1074
  uint64_t q;
  if (shift <= 0) {
    q = static_cast<uint64_t>(v) << -shift;  // no bit lost (v < 2^53 here)
  } else if (shift > 127) {
    q = 0;  // below half of the smallest subnormal
  } else {
    q = static_cast<uint64_t>(v >> shift);
    u128 rest = v - (static_cast<u128>(q) << shift), half = static_cast<u128>(1) << (shift - 1);
    if (rest > half || (rest == half && (q & 1))) q++;
  }
  // q 2^(e + shift) is a double or overflows: the scaling is exact
  return with_sign(mul_pow2(static_cast<double>(q), e + shift), negative);
}

double fma_plain(double x, double y, double z) {
  if (!is_finite(x) || !is_finite(y) || is_nan(z)) return x * y + z;
  if (is_inf(z)) return z;  // x y is finite, even where the rounded product would overflow
  if (x == 0 || y == 0) return x * y + z;  // the exact product is a zero
  bool product_negative = sign_bit(x) != sign_bit(y);
  Unpacked a = unpack(x), b = unpack(y);
  u128 p = static_cast<u128>(a.m) * b.m;  // 2^104 <= p < 2^106
  int pe = a.e + b.e;
  int ps = kTopBit - top_bit(p);
  p <<= ps;
  pe -= ps;
  if (z == 0) return round_scaled(p, pe, product_negative);  // x y + -0, or a nonzero x y + +0
  Unpacked c = unpack(z);
  u128 s = static_cast<u128>(c.m) << (kTopBit - 52);
  int se = c.e - (kTopBit - 52);
  bool z_negative = sign_bit(z);
  // Align to the larger exponent; the smaller has all its bits within 73 places of its top
  // (z) or 20 (the product), so that a sum that cancels many bits lost none of them.
  int e = pe > se ? pe : se;
  p = shift_right_sticky(p, e - pe);
  s = shift_right_sticky(s, e - se);
  u128 sum;
  bool negative = product_negative;
  if (product_negative == z_negative) {
    sum = p + s;
  } else if (p >= s) {
    sum = p - s;
  } else {
    sum = s - p;
    negative = z_negative;
  }
  if (sum == 0) return 0.0;  // an exact zero sum is +0 in rounding to nearest
  return round_scaled(sum, e, negative);
}

BN_FMA_FORM double fma_instruction(double x, double y, double z) { return __builtin_fma(x, y, z); }

bn::png::Choice<double (*)(double, double, double)> gFmaChoice;

}  // namespace

const Variant<double (*)(double, double, double)> bn::math::kFmaForms[2] = {
    {"fma", bn::png::kCpuFma, fma_instruction}, {"plain", 0, fma_plain}};

double bn_fma(double x, double y, double z) { return bn::png::choose(gFmaChoice, kFmaForms)(x, y, z); }
