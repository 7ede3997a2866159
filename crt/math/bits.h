// The bit-level view of doubles shared by the math functions, and their error results.
#pragma once
#include <stdint.h>

#include "crt/errno.h"

namespace bn::math {

constexpr uint64_t kSignBit = 1ull << 63;
constexpr uint64_t kExponentMask = 0x7ffull << 52;
constexpr uint64_t kMantissaMask = (1ull << 52) - 1;
constexpr uint64_t kQuietNan = 0x7ff8000000000000ull;
constexpr int kExponentBias = 1023;

inline uint64_t bits_of(double x) { return __builtin_bit_cast(uint64_t, x); }
inline double from_bits(uint64_t b) { return __builtin_bit_cast(double, b); }

inline double infinity() { return from_bits(kExponentMask); }
inline bool is_nan(double x) { return (bits_of(x) & ~kSignBit) > kExponentMask; }
inline bool is_inf(double x) { return (bits_of(x) & ~kSignBit) == kExponentMask; }
inline bool is_finite(double x) { return (bits_of(x) & kExponentMask) != kExponentMask; }
inline bool sign_bit(double x) { return bits_of(x) >> 63; }
inline double abs_of(double x) { return from_bits(bits_of(x) & ~kSignBit); }
inline double with_sign(double magnitude, bool negative) {
  return from_bits((bits_of(magnitude) & ~kSignBit) | (negative ? kSignBit : 0));
}
// The 11-bit exponent field (0 for zeros and subnormals, 0x7ff for infinities and NaNs).
inline int exponent_field(double x) { return static_cast<int>((bits_of(x) >> 52) & 0x7ff); }

// 2^e for -1022 <= e <= 1023.
inline double pow2(int e) { return from_bits(static_cast<uint64_t>(e + kExponentBias) << 52); }

// e with 2^e <= |x| < 2^(e+1), for finite nonzero x (subnormals too).
inline int exponent_of(double x) {
  int field = exponent_field(x);
  if (field == 0) return exponent_field(x * 0x1p64) - kExponentBias - 64;
  return field - kExponentBias;
}

// x * 2^n, exact whenever the result is normal; |n| < 3000.
inline double mul_pow2(double x, int n) {
  while (n > 1000) {
    x *= 0x1p1000;
    n -= 1000;
  }
  while (n < -1000) {
    x *= 0x1p-1000;
    n += 1000;
  }
  return x * pow2(n);
}

// sqrtsd: correctly rounded, and no call the compiler could route to a C library.
inline double sqrt_sd(double x) {
  double r;
  __asm__("sqrtsd %1, %0" : "=x"(r) : "x"(x));
  return r;
}

// The error results, reported in bn_errno as crt/math.h describes.
inline double domain_error() {
  bn_errno = BN_EDOM;
  return from_bits(kQuietNan);
}
inline double range_infinity(bool negative) {  // a pole or an overflow
  bn_errno = BN_ERANGE;
  return with_sign(infinity(), negative);
}
inline double range_zero(bool negative) {  // an underflow to zero
  bn_errno = BN_ERANGE;
  return negative ? -0.0 : 0.0;
}

}  // namespace bn::math
