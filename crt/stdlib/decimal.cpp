// Decimal floating input, correctly rounded for any number of digits. Most inputs are settled
// by exact double arithmetic (few digits, small exponents) or by a 128-bit estimate of the
// value whose error bound shows which way it rounds. The rest lie too close to the midpoint
// between two doubles; they are settled by comparing the digits exactly with that midpoint.
#include <stdint.h>

#include "crt/stdlib/bigint.h"
#include "crt/stdlib/float_parse.h"
#include "crt/string.h"

namespace bn::number {
namespace {

using u128 = unsigned __int128;

// The digits of the number: its significant digits run from `first` (the first non-zero one)
// over `count` digits to the last non-zero one, skipping the point; 10^exp10 is the place of
// the first.
struct Digits {
  const char* first;
  int64_t count;
  int64_t exp10;
  const char* point;  // the point, when it lies among the significant digits; else null
};

// Eight digit characters as their value: the bytes less '0', then pairs, fours and the eight
// combined by three multiplications (the SWAR method of parsing eight digits at once).
inline uint32_t eight_digits(const char* p) {
  uint64_t v;
  __builtin_memcpy(&v, p, 8);
  v -= 0x3030303030303030u;
  v = v * 10 + (v >> 8);  // each even byte: two digits
  constexpr uint64_t kPairs = 0x000000FF000000FFu;
  v = ((v & kPairs) * (100 + (1000000ull << 32)) + ((v >> 16) & kPairs) * (1 + (10000ull << 32))) >> 32;
  return static_cast<uint32_t>(v);
}

// Reads the significant digits in order, the point skipped, eight at a time where it can.
struct DigitReader {
  const char* p;
  const char* point;
  // v followed by the k digits at *q, which holds no point.
  __attribute__((always_inline)) static uint64_t run(const char*& q, int k, uint64_t v) {
    const char* r = q;
    for (; k >= 8; k -= 8, r += 8) v = v * 100000000 + eight_digits(r);
    for (; k > 0; k--) v = v * 10 + static_cast<uint64_t>(*r++ - '0');
    q = r;
    return v;
  }
  // The next k digits (k <= 19) as an integer.
  uint64_t take(int k) {
    uint64_t v = 0;
    if (point != nullptr && point - p < k) {
      int before = static_cast<int>(point - p);
      v = run(p, before, 0);
      p = point + 1;
      point = nullptr;
      k -= before;
    }
    return run(p, k, v);
  }
};

constexpr uint64_t kPowersOf10[20] = {1u, 10u, 100u, 1000u, 10000u, 100000u, 1000000u, 10000000u, 100000000u,
                                      1000000000u, 10000000000u, 100000000000u, 1000000000000u, 10000000000000u,
                                      100000000000000u, 1000000000000000u, 10000000000000000u, 100000000000000000u,
                                      1000000000000000000u, 10000000000000000000u};

// A midpoint between doubles has at most 769 significant digits, so the first 800 digits and
// whether any non-zero digit follows them order the number against every midpoint exactly.
constexpr int64_t kExactDigits = 800;

// 10^(28j) for j = -13..11 as hi:lo × 2^exp, hi:lo a 128-bit significand with its top bit set,
// truncated (exact for 10^0 and 10^28). Made by scripts/gen-pow10-table.
struct Power {
  uint64_t hi;
  uint64_t lo;
  int exp;
};
constexpr int kPowerStep = 28;  // 5^27 < 2^63: the rest of an exponent is one 64-bit factor
constexpr int kFirstPower = -13;
constexpr Power kPowers[] = {
    {0xe1afa13afbd14d6du, 0x82189c09a3a1ec21u, -1337},  // 1e-364
    {0xe3e27a444d8d98b7u, 0xfd1b1b2308169b25u, -1244},  // 1e-336
    {0xe61acf033d1a45dfu, 0x6fb92487298e33bdu, -1151},  // 1e-308
    {0xe858ad248f5c22c9u, 0xd1b3400f8f9cff68u, -1058},  // 1e-280
    {0xea9c227723ee8bcbu, 0x465e15a979c1cadcu, -965},   // 1e-252
    {0xece53cec4a314ebdu, 0xa4f8bf5635246428u, -872},   // 1e-224
    {0xef340a98172aace4u, 0x86fb897116c87c34u, -779},   // 1e-196
    {0xf18899b1bc3f8ca1u, 0xdc44e6c3cb279ac1u, -686},   // 1e-168
    {0xf3e2f893dec3f126u, 0x5a89dba3c3efccfau, -593},   // 1e-140
    {0xf64335bcf065d37du, 0x4d4617b5ff4a16d5u, -500},   // 1e-112
    {0xf8a95fcf88747d94u, 0x75a44c6397ce912au, -407},   // 1e-84
    {0xfb158592be068d2eu, 0xeed6e2f0f0d56712u, -314},   // 1e-56
    {0xfd87b5f28300ca0du, 0x8bca9d6e188853fcu, -221},   // 1e-28
    {0x8000000000000000u, 0x0000000000000000u, -127},   // 1e0
    {0x813f3978f8940984u, 0x4000000000000000u, -34},    // 1e28
    {0x82818f1281ed449fu, 0xbff8f10e7a8921a4u, 59},     // 1e56
    {0x83c7088e1aab65dbu, 0x792667c6da79e0fau, 152},    // 1e84
    {0x850fadc09923329eu, 0x03e2cf6bc604ddb0u, 245},    // 1e112
    {0x865b86925b9bc5c2u, 0x0b8a2392ba45a9b2u, 338},    // 1e140
    {0x87aa9aff79042286u, 0x90fb44d2f05d0842u, 431},    // 1e168
    {0x88fcf317f22241e2u, 0x441fece3bdf81f03u, 524},    // 1e196
    {0x8a5296ffe33cc92fu, 0x82bd6b70d99aaa6fu, 617},    // 1e224
    {0x8bab8eefb6409c1au, 0x1ad089b6c2f7548eu, 710},    // 1e252
    {0x8d07e33455637eb2u, 0xdb0b487b6423e1e8u, 803},    // 1e280
    {0x8e679c2f5e44ff8fu, 0x570f09eaa7ea7648u, 896},    // 1e308
};

int clz128(u128 v) {
  uint64_t hi = static_cast<uint64_t>(v >> 64);
  return hi != 0 ? __builtin_clzll(hi) : 64 + __builtin_clzll(static_cast<uint64_t>(v));
}

// v ≈ z × 2^exp with z in [2^127, 2^128) and v in [z, z + 8) units of 2^exp.
struct Estimate {
  u128 z;
  int exp;
};

// 5^0 to 5^27, the factor a step of the table leaves.
constexpr uint64_t kPowersOf5[kPowerStep] = {
    0x1u, 0x5u, 0x19u, 0x7du,
    0x271u, 0xc35u, 0x3d09u, 0x1312du,
    0x5f5e1u, 0x1dcd65u, 0x9502f9u, 0x2e90eddu,
    0xe8d4a51u, 0x48c27395u, 0x16bcc41e9u, 0x71afd498du,
    0x2386f26fc1u, 0xb1a2bc2ec5u, 0x3782dace9d9u, 0x1158e460913du,
    0x56bc75e2d631u, 0x1b1ae4d6e2ef5u, 0x878678326eac9u, 0x2a5a058fc295edu,
    0xd3c21bcecceda1u, 0x422ca8b0a00a425u, 0x14adf4b7320334b9u, 0x6765c793fa10079du,
};

// 10^q for q in [-364, 335]: within [z, z + 3).
Estimate power_of_ten(int q) {
  int j = q >= 0 ? q / kPowerStep : -((-q + kPowerStep - 1) / kPowerStep);
  int r = q - j * kPowerStep;
  const Power& t = kPowers[j - kFirstPower];
  uint64_t f = kPowersOf5[r];
  // (hi:lo) × f is 192 bits: top holds the upper 128 of them, low the rest.
  u128 low_product = static_cast<u128>(t.lo) * f;
  u128 top = static_cast<u128>(t.hi) * f + (low_product >> 64);
  uint64_t low = static_cast<uint64_t>(low_product);
  int lz = clz128(top);
  u128 z = top << lz | (lz == 0 ? 0 : static_cast<u128>(low >> (64 - lz)));
  return {z, t.exp + r + 64 - lz};
}

// w × 10^q, w > 0.
Estimate estimate(uint64_t w, int q) {
  Estimate p = power_of_ten(q);
  int lz = __builtin_clzll(w);
  uint64_t ws = w << lz;
  u128 low_product = static_cast<u128>(static_cast<uint64_t>(p.z)) * ws;
  u128 z = static_cast<u128>(static_cast<uint64_t>(p.z >> 64)) * ws + (low_product >> 64);
  int exp = p.exp + 64 - lz;
  if ((z >> 127) == 0) {
    z = z << 1 | static_cast<u128>(static_cast<uint64_t>(low_product) >> 63);
    exp--;
  }
  return {z, exp};
}

// The value of a normal estimate when its error cannot change the rounding; false otherwise
// and for results below the smallest normal, whose underflow needs the exact value.
bool round_estimate(const Estimate& est, uint64_t& bits, const FloatFormat& f) {
  int top = 127 + est.exp;
  if (top > f.max_exponent) {
    bits = f.infinity_bits();
    return true;
  }
  if (top < f.min_exponent) return false;
  const int drop = 127 - f.fraction_bits;  // bits of the estimate below the significand
  const u128 half = static_cast<u128>(1) << (drop - 1);
  uint64_t mant = static_cast<uint64_t>(est.z >> drop);
  u128 rest = est.z & ((half << 1) - 1);
  if (rest <= half && rest + 8 > half) return false;
  if (rest > half) mant++;
  if ((mant >> (f.fraction_bits + 1)) != 0) {
    mant >>= 1;
    top++;
  }
  bits = top > f.max_exponent ? f.infinity_bits()
                              : static_cast<uint64_t>(top + f.max_exponent) << f.fraction_bits | (mant & f.fraction_mask());
  return true;
}

// The first n significant digits as an integer (n <= 19).
uint64_t leading_digits(const Digits& d, int64_t n) { return DigitReader{d.first, d.point}.take(static_cast<int>(n)); }

// The sign of digits - c × 2^h, exactly: the digits as an integer D of at most 800 digits (and
// a final 1 when non-zero digits were left out) times 10^q.
int compare_exact(const Digits& d, uint64_t c, int64_t h) {
  BigInt a(0);
  int64_t n = d.count < kExactDigits ? d.count : kExactDigits;
  int64_t q = d.exp10 - (n - 1);
  DigitReader digits{d.first, d.point};
  for (int64_t left = n; left > 0;) {
    int k = left < 19 ? static_cast<int>(left) : 19;
    a.mul_add(kPowersOf10[k], digits.take(k));
    left -= k;
  }
  if (d.count > kExactDigits) {
    a.mul_add(10, 1);
    q--;
  }
  BigInt b(c);
  if (q >= 0) a.mul_pow5(q);
  else b.mul_pow5(-q);
  // Now a × 2^q against b × 2^h.
  if (q > h) a.shift_left(q - h);
  else b.shift_left(h - q);
  return a.compare(b);
}

// The exact decision for an estimate whose rounding is in doubt: the estimate puts the value
// between mant and mant + 1 units, and one comparison with the midpoint chooses.
uint64_t round_exact(const Digits& d, const Estimate& est, bool& range_error, const FloatFormat& f) {
  int64_t top = 127 + est.exp;
  int64_t ulp = top - f.fraction_bits > f.min_ulp() ? top - f.fraction_bits : f.min_ulp();
  int64_t shift = ulp - est.exp;
  uint64_t mant = shift >= 128 ? 0 : static_cast<uint64_t>(est.z >> shift);
  int c = compare_exact(d, 2 * mant + 1, ulp - 1);
  uint64_t r = mant + (c > 0 || (c == 0 && (mant & 1) != 0) ? 1 : 0);
  if (top < f.min_exponent) {
    // Tiny after rounding: below the smallest normal less a quarter unit of the smallest
    // subnormal, (2^(fraction_bits + 2) - 1) quarter units (2^54 - 1 for a double).
    bool inexact = c == 0 || compare_exact(d, r, f.min_ulp()) != 0;
    uint64_t tiny = (static_cast<uint64_t>(4) << f.fraction_bits) - 1;
    if (inexact && compare_exact(d, tiny, f.min_ulp() - 2) < 0) range_error = true;
    return r;  // 2^fraction_bits is the smallest normal itself
  }
  return pack_normal(r, ulp, range_error, f);
}

// One exact operation of the format's own arithmetic: w and 10^|q| are both exact in it.
uint64_t exact_product(uint64_t w, int q, const FloatFormat& f) {
  int k = q < 0 ? -q : q;
  if (f.fraction_bits == kFloat.fraction_bits) {
    float scale = 1;
    for (int i = 0; i < k; i++) scale *= 10;
    float v = q < 0 ? static_cast<float>(w) / scale : static_cast<float>(w) * scale;
    uint32_t bits;
    bn_memcpy(&bits, &v, sizeof bits);
    return bits;
  }
  double scale = 1;
  for (int i = 0; i < k; i++) scale *= 10;
  double v = q < 0 ? static_cast<double>(w) / scale : static_cast<double>(w) * scale;
  uint64_t bits;
  bn_memcpy(&bits, &v, sizeof bits);
  return bits;
}

uint64_t to_binary(const Digits& d, bool& range_error, const FloatFormat& f) {
  if (d.count == 0) return 0;
  if (d.exp10 > f.max_exp10) {
    range_error = true;
    return f.infinity_bits();
  }
  if (d.exp10 < f.min_exp10) {
    range_error = true;
    return 0;
  }
  int64_t n = d.count < 19 ? d.count : 19;
  uint64_t w = leading_digits(d, n);
  int q = static_cast<int>(d.exp10 - (n - 1));
  // Both w and 10^|q| are exact in the format: one rounding of the product or quotient is exact.
  if (d.count <= 19 && w <= f.exact_integer && q >= -f.exact_pow10 && q <= f.exact_pow10) return exact_product(w, q, f);
  Estimate est = estimate(w, q);
  uint64_t bits;
  if (round_estimate(est, bits, f)) {
    // With digits left out the value lies between w and w + 1 at the same scale.
    uint64_t upper;
    if (d.count <= 19 || (round_estimate(estimate(w + 1, q), upper, f) && upper == bits)) {
      if (bits == f.infinity_bits()) range_error = true;
      return bits;
    }
  }
  return round_exact(d, est, range_error, f);
}

}  // namespace

// The digits are found in runs (the integer part, the fraction) by a loop that tests one thing
// a byte; the first and last non-zero digits are then found from the runs' ends, so a long text
// costs one quick pass.
uint64_t parse_decimal(const char* p, const char** end, bool& range_error, const FloatFormat& format) {
  *end = p;
  const char* int_start = p;
  while (is_digit(*p)) p++;
  const char* int_end = p;
  const char* frac_start = p;
  if (*p == '.') {
    frac_start = ++p;
    while (is_digit(*p)) p++;
  }
  const char* frac_end = p;
  const int64_t int_digits = int_end - int_start;
  if (int_digits + (frac_end - frac_start) == 0) return 0;  // "." or nothing: no number
  int64_t exp = 0;
  if ((*p | 0x20) == 'e') {
    const char* after;
    exp = read_exponent(p + 1, &after);
    if (after != p + 1) p = after;
  }
  *end = p;
  // The first non-zero digit and its index among the digits (the point skipped).
  const char* first = int_start;
  while (first < int_end && *first == '0') first++;
  if (first == int_end) {
    first = frac_start;
    while (first < frac_end && *first == '0') first++;
    if (first == frac_end) return 0;  // all zeros
  }
  const char* last = frac_end - 1;
  while (last >= frac_start && *last == '0') last--;
  if (last < frac_start) {
    last = int_end - 1;
    while (*last == '0') last--;  // stops at `first` at the latest
  }
  auto index = [&](const char* c) { return c < int_end ? c - int_start : int_digits + (c - frac_start); };
  Digits d{first, index(last) - index(first) + 1, 0, first < int_end && last >= frac_start ? int_end : nullptr};
  d.exp10 = int_digits - index(first) - 1 + exp;
  return to_binary(d, range_error, format);
}

}  // namespace bn::number
