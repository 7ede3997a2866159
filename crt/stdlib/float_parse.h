// The parts of bn_strtod and bn_strtof: each reads the unsigned number at p, sets *end just
// past what it used (p itself when there is no number), and returns the bits of the result in
// the format asked for, setting `range_error` on overflow and on a tiny inexact result.
#pragma once
#include <stdint.h>

namespace bn::number {

// A binary floating format of IEEE 754: what rounding and packing need to know of it.
struct FloatFormat {
  int fraction_bits;   // stored bits of the significand (the first bit is implied)
  int max_exponent;    // power of two of the largest finite value's first bit
  int min_exponent;    // power of two of the smallest normal value
  // Beyond these powers of ten of the first significant digit every number overflows or
  // rounds to zero.
  int max_exp10;
  int min_exp10;
  // Integers up to this bound times or over 10^k, k up to exact_pow10, are one exact operation
  // of the format's own arithmetic.
  uint64_t exact_integer;
  int exact_pow10;

  int min_ulp() const { return min_exponent - fraction_bits; }  // the smallest subnormal's power
  uint64_t fraction_mask() const { return (static_cast<uint64_t>(1) << fraction_bits) - 1; }
  uint64_t infinity_bits() const { return static_cast<uint64_t>(2 * max_exponent + 1) << fraction_bits; }
  uint64_t quiet_nan_bits() const { return infinity_bits() | static_cast<uint64_t>(1) << (fraction_bits - 1); }
  int sign_bit() const { return fraction_bits + 1 + __builtin_ctz(static_cast<unsigned>(max_exponent) + 1); }
};

constexpr FloatFormat kDouble = {52, 1023, -1022, 308, -325, static_cast<uint64_t>(1) << 53, 22};
constexpr FloatFormat kFloat = {23, 127, -126, 38, -47, static_cast<uint64_t>(1) << 24, 10};

// digits [. digits] [(e|E) [sign] digits], or . digits ...
uint64_t parse_decimal(const char* p, const char** end, bool& range_error, const FloatFormat& format);
// after "0x": hex digits [. hex digits] [(p|P) [sign] digits]; *end = p when there are no hex
// digits (the caller then takes the "0" alone).
uint64_t parse_hex(const char* p, const char** end, bool& range_error, const FloatFormat& format);

// The bits of the normal value mant × 2^ulp, mant a rounded significand of fraction_bits + 1
// bits that may have carried one bit further; infinity with a range error beyond the largest.
inline uint64_t pack_normal(uint64_t mant, int64_t ulp, bool& range_error, const FloatFormat& f) {
  if ((mant >> (f.fraction_bits + 1)) != 0) {
    mant >>= 1;
    ulp++;
  }
  if (ulp + f.fraction_bits > f.max_exponent) {
    range_error = true;
    return f.infinity_bits();
  }
  return static_cast<uint64_t>(ulp + f.fraction_bits + f.max_exponent) << f.fraction_bits | (mant & f.fraction_mask());
}

inline bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The binary exponent of a hex float or the power of ten of a decimal one, read with
// saturation: anything beyond this bound is an overflow or underflow whatever the digits.
constexpr int64_t kExponentLimit = 100000000;
// Reads [sign] digits at p when they are there; *end is p when they are not.
int64_t read_exponent(const char* p, const char** end);

}  // namespace bn::number
