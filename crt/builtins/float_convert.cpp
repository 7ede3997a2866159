// Conversions between 64- and 128-bit integers and double or float, correctly rounded to
// nearest-even where the integer has more bits than the significand.
#include "crt/builtins.h"

namespace {
const double kTwo63 = 9223372036854775808.0;
const double kTwo64 = 18446744073709551616.0;
const double kTwo127 = 170141183460469231731687303715884105728.0;
const double kTwo128 = 340282366920938463463374607431768211456.0;
const int64_t kIndefinite64 = static_cast<int64_t>(UINT64_C(1) << 63);
const bn_ti kIndefinite128 = static_cast<bn_ti>(static_cast<bn_uti>(1) << 127);

// An unsigned 64-bit value with its top bit set does not fit the signed conversion: halve it,
// keeping the lost bit as a sticky bit so the one rounding step still sees it, and double the
// result (exact).
template <typename F>
F from_u64(uint64_t a) {
  if (static_cast<int64_t>(a) >= 0) return static_cast<F>(static_cast<int64_t>(a));
  F half = static_cast<F>(static_cast<int64_t>((a >> 1) | (a & 1)));
  return half + half;
}

// A 128-bit value is cut to its top 64 significant bits, the bits below folded into a sticky
// bit; the one rounding of those 64 bits is then the rounding of the whole value (64 bits keep
// more than the significand and its rounding bit), and the scale by a power of two is exact or
// overflows to infinity as the value itself would.
template <typename F>
F from_u128(bn_uti a) {
  uint64_t top = static_cast<uint64_t>(a >> 64);
  if (top == 0) return from_u64<F>(static_cast<uint64_t>(a));
  int shift = 64 - __builtin_clzll(top);
  bn_uti lost = a & ((static_cast<bn_uti>(1) << shift) - 1);
  uint64_t kept = static_cast<uint64_t>(a >> shift) | (lost != 0 ? 1 : 0);
  F scale = 1;
  for (int i = 0; i < shift; i++) scale += scale;  // 2^shift, shift <= 64: exact
  return from_u64<F>(kept) * scale;
}

template <typename F>
F from_i128(bn_ti a) {
  bn_uti m = a < 0 ? 0 - static_cast<bn_uti>(a) : static_cast<bn_uti>(a);
  F f = from_u128<F>(m);
  return a < 0 ? -f : f;
}

// Truncation toward zero; the range tests are written so NaN fails them.
int64_t to_i64(double x) {
  if (!(x >= -kTwo63 && x < kTwo63)) return kIndefinite64;
  return static_cast<int64_t>(x);
}

uint64_t to_u64(double x) {
  if (!(x > -1.0)) return 0;
  if (x >= kTwo64) return UINT64_MAX;
  if (x < kTwo63) return static_cast<uint64_t>(static_cast<int64_t>(x));
  return static_cast<uint64_t>(static_cast<int64_t>(x - kTwo63)) + (UINT64_C(1) << 63);
}

// |x| >= 2^63: an integer; its significand shifted into place.
bn_uti large_to_u128(double x) {
  uint64_t bits;
  __builtin_memcpy(&bits, &x, sizeof bits);
  int exponent = static_cast<int>((bits >> 52) & 0x7ff) - 1075;  // value = significand * 2^exponent
  uint64_t significand = (bits & ((UINT64_C(1) << 52) - 1)) | (UINT64_C(1) << 52);
  return static_cast<bn_uti>(significand) << exponent;  // exponent >= 11 here
}

bn_uti to_u128(double x) {
  if (!(x > -1.0)) return 0;
  if (x >= kTwo128) return ~static_cast<bn_uti>(0);
  if (x < kTwo64) return to_u64(x);
  return large_to_u128(x);
}

bn_ti to_i128(double x) {
  if (!(x >= -kTwo127 && x < kTwo127)) return kIndefinite128;
  if (x > -kTwo63 && x < kTwo63) return static_cast<int64_t>(x);
  bn_uti m = large_to_u128(x < 0 ? -x : x);
  return static_cast<bn_ti>(x < 0 ? 0 - m : m);
}
}  // namespace

extern "C" {

int64_t bn_fixdfdi(double x) { return to_i64(x); }
int64_t bn_fixsfdi(float x) { return to_i64(x); }
uint64_t bn_fixunsdfdi(double x) { return to_u64(x); }
uint64_t bn_fixunssfdi(float x) { return to_u64(x); }
double bn_floatdidf(int64_t a) { return static_cast<double>(a); }
float bn_floatdisf(int64_t a) { return static_cast<float>(a); }
double bn_floatundidf(uint64_t a) { return from_u64<double>(a); }
float bn_floatundisf(uint64_t a) { return from_u64<float>(a); }

bn_ti bn_fixdfti(double x) { return to_i128(x); }
bn_ti bn_fixsfti(float x) { return to_i128(x); }
bn_uti bn_fixunsdfti(double x) { return to_u128(x); }
bn_uti bn_fixunssfti(float x) { return to_u128(x); }
double bn_floattidf(bn_ti a) { return from_i128<double>(a); }
float bn_floattisf(bn_ti a) { return from_i128<float>(a); }
double bn_floatuntidf(bn_uti a) { return from_u128<double>(a); }
float bn_floatuntisf(bn_uti a) { return from_u128<float>(a); }

}  // extern "C"
