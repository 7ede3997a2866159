#include "crt/math.h"
#include "crt/math/bits.h"

using namespace bn::math;

namespace {

// The digits of tag as strtoull reads them (decimal, 0x hex or 0 octal), whole or not at all.
bool parse_payload(const char* tag, uint64_t* value) {
  unsigned base = 10;
  if (tag[0] == '0' && (tag[1] == 'x' || tag[1] == 'X')) {
    base = 16;
    tag += 2;
  } else if (tag[0] == '0') {
    base = 8;
  }
  if (*tag == 0) return false;
  uint64_t v = 0;
  for (; *tag; tag++) {
    unsigned c = static_cast<unsigned char>(*tag), d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if ((c | 32) >= 'a' && (c | 32) <= 'f') d = (c | 32) - 'a' + 10;
    else return false;
    if (d >= base) return false;
    // past 2^64 strtoull's value stays at its largest, as here
    v = __builtin_mul_overflow(v, base, &v) || __builtin_add_overflow(v, d, &v) ? ~0ull : v;
  }
  *value = v;
  return true;
}

}  // namespace

// A quiet NaN whose payload (the 51 bits below the quiet bit) is tag's number.
double bn_nan(const char* tag) {
  uint64_t payload = 0;
  if (tag == nullptr || !parse_payload(tag, &payload)) payload = 0;
  return from_bits(kQuietNan | (payload & (kMantissaMask >> 1)));
}

float bn_nanf(const char* tag) {
  uint64_t payload = 0;
  if (tag == nullptr || !parse_payload(tag, &payload)) payload = 0;
  return __builtin_bit_cast(float, static_cast<uint32_t>(0x7fc00000u | (payload & 0x3fffffu)));
}
