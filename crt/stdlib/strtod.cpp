// bn_strtod, bn_strtof and bn_atof: white space, sign, the words inf, infinity and nan(...),
// then the decimal or hexadecimal number, rounded once to the format asked for.
#include <stdint.h>

#include "crt/errno.h"
#include "crt/number.h"
#include "crt/stdlib/float_parse.h"
#include "crt/string.h"

namespace bn::number {

int64_t read_exponent(const char* p, const char** end) {
  *end = p;
  bool negative = *p == '-';
  if (*p == '-' || *p == '+') p++;
  if (!is_digit(*p)) return 0;
  int64_t v = 0;
  for (; is_digit(*p); p++) {
    if (v < kExponentLimit) v = v * 10 + (*p - '0');
  }
  *end = p;
  return negative ? -v : v;
}

}  // namespace bn::number

namespace {

using namespace bn::number;

bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Case-insensitive test that s starts with the lower-case word.
bool starts_with_word(const char* s, const char* word) {
  for (; *word != 0; s++, word++) {
    if ((*s | 0x20) != *word) return false;
  }
  return true;
}

bool is_nan_char(char c) {
  return is_digit(c) || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') || c == '_';
}

// "nan" has been read at p; takes "(n-chars)" when it follows. The n-chars are the payload
// when they read whole as an unsigned number (base 0).
uint64_t read_nan(const char* p, const char** end, const FloatFormat& format) {
  uint64_t payload = 0;
  *end = p;
  if (*p == '(') {
    const char* q = p + 1;
    while (is_nan_char(*q)) q++;
    if (*q == ')') {
      // A payload beyond 64 bits saturates and sets ERANGE, as glibc has it.
      char* used;
      uint64_t v = bn_strtoull(p + 1, &used, 0);
      if (used == q) payload = v & format.fraction_mask();
      *end = q + 1;
    }
  }
  return format.quiet_nan_bits() | payload;
}

// The bits of the value in the format, its sign included.
uint64_t parse_float(const char* s, char** end, const FloatFormat& format) {
  const char* p = s;
  while (is_space(*p)) p++;
  bool negative = *p == '-';
  if (*p == '-' || *p == '+') p++;
  const char* stop = s;
  bool range_error = false;
  uint64_t bits = 0;
  if (starts_with_word(p, "inf")) {
    bits = format.infinity_bits();
    stop = p + (starts_with_word(p, "infinity") ? 8 : 3);
  } else if (starts_with_word(p, "nan")) {
    bits = read_nan(p + 3, &stop, format);
  } else if (p[0] == '0' && (p[1] | 0x20) == 'x') {
    bits = parse_hex(p + 2, &stop, range_error, format);
    if (stop == p + 2) stop = p + 1;  // "0x" with no hex digit after it: the "0" alone
  } else {
    bits = parse_decimal(p, &stop, range_error, format);
    if (stop == p) stop = s;
  }
  if (stop == s) bits = 0, negative = false;
  if (range_error) bn_errno = BN_ERANGE;
  if (negative) bits |= static_cast<uint64_t>(1) << format.sign_bit();
  if (end != nullptr) *end = const_cast<char*>(stop);
  return bits;
}

}  // namespace

extern "C" double bn_strtod(const char* s, char** end) {
  uint64_t bits = parse_float(s, end, kDouble);
  double v;
  bn_memcpy(&v, &bits, sizeof v);
  return v;
}

// Rounded once, from the digits: a double rounded again to float would be wrong on the texts
// that lie near a float midpoint.
extern "C" float bn_strtof(const char* s, char** end) {
  uint32_t bits = static_cast<uint32_t>(parse_float(s, end, kFloat));
  float v;
  bn_memcpy(&v, &bits, sizeof v);
  return v;
}

extern "C" double bn_atof(const char* s) { return bn_strtod(s, nullptr); }
