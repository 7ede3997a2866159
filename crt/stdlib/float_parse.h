// The parts of bn_strtod: each reads the unsigned number at p, sets *end just past what it
// used (p itself when there is no number), and returns the bits of the double, setting
// `range_error` on overflow and on a tiny inexact result.
#pragma once
#include <stdint.h>

namespace bn::number {

// digits [. digits] [(e|E) [sign] digits], or . digits ...
uint64_t parse_decimal(const char* p, const char** end, bool& range_error);
// after "0x": hex digits [. hex digits] [(p|P) [sign] digits]; *end = p when there are no hex
// digits (the caller then takes the "0" alone).
uint64_t parse_hex(const char* p, const char** end, bool& range_error);

constexpr uint64_t kInfinityBits = 0x7ff0000000000000u;
constexpr uint64_t kQuietNanBits = 0x7ff8000000000000u;
constexpr uint64_t kFractionMask = (static_cast<uint64_t>(1) << 52) - 1;

// The bits of the normal double mant × 2^ulp, mant a rounded 53-bit significand that may have
// carried to 2^53; infinity with a range error beyond DBL_MAX.
inline uint64_t pack_normal(uint64_t mant, int64_t ulp, bool& range_error) {
  if ((mant >> 53) != 0) {
    mant >>= 1;
    ulp++;
  }
  if (ulp + 52 > 1023) {
    range_error = true;
    return kInfinityBits;
  }
  return static_cast<uint64_t>(ulp + 1075) << 52 | (mant & kFractionMask);
}

inline bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The binary exponent of a hex float or the power of ten of a decimal one, read with
// saturation: anything beyond this bound is an overflow or underflow whatever the digits.
constexpr int64_t kExponentLimit = 100000000;
// Reads [sign] digits at p when they are there; *end is p when they are not.
int64_t read_exponent(const char* p, const char** end);

}  // namespace bn::number
