// Reduction of a trigonometric argument: x = n pi/2 + r, |r| <= pi/4. Below 2^30 pi/2 is
// taken as three doubles (159 bits); above, x times the bits of 2/pi that matter, in integer
// arithmetic (Payne and Hanek's method), which is exact for every double up to DBL_MAX.
#include "crt/math/kernels.h"
#include "crt/math/trig_fast.h"

namespace bn::math {

// 2/pi = 0.a2f9836e... in binary: word k (k >= 1) holds bits 64k-63 .. 64k after the point,
// most significant first; word 0 is zero so that a window may start before the point. 1280
// bits: a window starts at most 1033 bits in and spans 256.
const uint64_t kTwoOverPiBits[21] = {
    0x0000000000000000ull, 0xa2f9836e4e441529ull, 0xfc2757d1f534ddc0ull, 0xdb6295993c439041ull,
    0xfe5163abdebbc561ull, 0xb7246e3a424dd2e0ull, 0x06492eea09d1921cull, 0xfe1deb1cb129a73eull,
    0xe88235f52ebb4484ull, 0xe99c7026b45f7e41ull, 0x3991d639835339f4ull, 0x9c845f8bbdf9283bull,
    0x1ff897ffde05980full, 0xef2f118b5a0a6d1full, 0x6d367ecf27cb09b7ull, 0x4f463f669e5fea2dull,
    0x7527bac7ebe5f17bull, 0x3d0739f78a5292eaull, 0x6bfb5fb11f8d5d08ull, 0x56033046fc7b6babull,
    0xf0cfbc209af4361dull,
};

namespace {

constexpr double kTwoOverPi = 0x1.45f306dc9c883p-1;
constexpr double kMediumLimit = 0x1p30;

// 64 bits of 2/pi starting at bit position p of kTwoOverPiBits (0 = first bit of word 0).
uint64_t two_over_pi_window(int p) {
  int word = p >> 6, shift = p & 63;
  uint64_t w = kTwoOverPiBits[word] << shift;
  return shift ? w | (kTwoOverPiBits[word + 1] >> (64 - shift)) : w;
}

}  // namespace

int reduce_half_pi_medium(double ax, Dd* r) {
  double kd = round_to_integer(ax * kTwoOverPi);
  Dd p1 = two_prod(kd, kPiOver2Hi);
  Dd p2 = two_prod(kd, kPiOver2Lo);
  // ax - p1.hi is exact (the two lie within a factor of 2); the rest is summed exactly but
  // for the last, tiny, product.
  Dd s = two_sum(ax - p1.hi, -p1.lo);
  Dd t = two_sum(s.hi, -p2.hi);
  *r = two_sum(t.hi, ((s.lo + t.lo) - p2.lo) - kd * kPiOver2Third);
  return static_cast<int>(static_cast<int64_t>(kd) & 3);
}

namespace {

// ax (2/pi) mod 4 for finite ax >= 2^-10, as a 256-bit fraction of 4 in word[3..0] (word[3]
// most significant). ax = m 2^q with m a 53-bit integer. Bits of 2/pi at or before index q - 2
// after the point contribute multiples of 4 to ax * 2/pi, so the window W of 256 bits from index
// q - 1 on gives ax * 2/pi mod 4 = (m W mod 2^256) / 2^254, within m 2^-254 < 2^-201.
void two_over_pi_product(double ax, uint64_t word[4]) {
  uint64_t ix = bits_of(ax);
  int q = static_cast<int>(ix >> 52) - kExponentBias - 52;
  uint64_t m = (ix & kMantissaMask) | (1ull << 52);
  int p = q - 1 + 63;  // bit index q - 1 after the point sits at position q + 62
  uint64_t carry = 0;  // word[0] least significant: m W mod 2^256, carried word by word
  for (int i = 0; i < 3; i++) {
    unsigned __int128 t = static_cast<unsigned __int128>(m) * two_over_pi_window(p + 192 - 64 * i) + carry;
    word[i] = static_cast<uint64_t>(t);
    carry = static_cast<uint64_t>(t >> 64);
  }
  word[3] = m * two_over_pi_window(p) + carry;  // wraps: multiples of 4 drop out
}

// The product split at `bits` bits from the top: the integer n there (mod 2^bits) and the
// fraction f below it as a double-double, in [-1/2, 1/2) (above one half it is taken from
// the next integer, as f - 1).
int split_product(uint64_t word[4], int bits, Dd* fraction) {
  int n = static_cast<int>(word[3] >> (64 - bits));
  for (int i = 3; i > 0; i--) word[i] = (word[i] << bits) | (word[i - 1] >> (64 - bits));
  word[0] <<= bits;
  bool negative = word[3] >> 63;
  if (negative) {
    n = (n + 1) & ((1 << bits) - 1);
    uint64_t borrow = 1;  // two's complement: invert, add one
    for (int i = 0; i < 4; i++) {
      word[i] = ~word[i] + borrow;
      borrow = borrow && word[i] == 0;
    }
  }
  // Normalize. No double comes within 2^-62 of a multiple of pi/2 (the closest, near 2^849,
  // is 2^-61 away), but one may come within 2^-64 of a multiple of pi/64 (a top word of zeros):
  // the fraction then moves up a word. Only a zero argument leaves nothing.
  int z = 0;
  while (word[3] == 0 && z < 192) {
    for (int i = 3; i > 0; i--) word[i] = word[i - 1];
    word[0] = 0;
    z += 64;
  }
  if (word[3] == 0) {
    *fraction = {0, 0};
    return n;
  }
  int lead = __builtin_clzll(word[3]);
  z += lead;
  uint64_t h = word[3], l = word[2];
  if (lead) {
    h = (h << lead) | (l >> (64 - lead));
    l = (l << lead) | (word[1] >> (64 - lead));
  }
  // f = h 2^(-64-z) + l 2^(-128-z): the top 53 bits, then the next 63
  Dd f = fast_two_sum(static_cast<double>(static_cast<int64_t>(h >> 11)) * pow2(-53 - z),
                      static_cast<double>(static_cast<int64_t>(((h & 0x7ff) << 52) | (l >> 12))) * pow2(-116 - z));
  *fraction = negative ? dd_neg(f) : f;
  return n;
}

constexpr Dd kPiOver64Dd = {0x1.921fb54442d18p-5, 0x1.1a62633145c07p-59};

}  // namespace

int reduce_half_pi_huge(double ax, Dd* r) {
  uint64_t word[4];
  two_over_pi_product(ax, word);
  Dd f;
  int n = split_product(word, 2, &f);
  *r = dd_mul(f, Dd{kPiOver2Hi, kPiOver2Lo});
  return n;
}

// x 64/pi mod 128 = (x 2/pi mod 4) 32: the same product, split 5 bits lower.
int reduce_pi_over_64_huge(double x, Dd* r) {
  uint64_t word[4];
  two_over_pi_product(abs_of(x), word);
  Dd f;
  int n = split_product(word, 7, &f);
  *r = dd_mul(f, kPiOver64Dd);
  if (sign_bit(x)) {
    *r = dd_neg(*r);
    n = (128 - n) & 127;
  }
  return n;
}

int reduce_half_pi(double x, Dd* r) {
  double ax = abs_of(x);
  int n = ax < kMediumLimit ? reduce_half_pi_medium(ax, r) : reduce_half_pi_huge(ax, r);
  if (sign_bit(x)) {
    *r = dd_neg(*r);
    n = (4 - n) & 3;
  }
  return n;
}

}  // namespace bn::math
