// remainder(x, y) = x - n y with n the integer nearest x/y (halfway cases to even), exact; remquo
// also gives the sign of x/y and the low three bits of |n|. The quotient's bits come from the
// same long division of the integer significands as fmod's.
#include "crt/math.h"
#include "crt/math/bits.h"

using namespace bn::math;

namespace {

// The low bits remquo reports of the quotient.
constexpr int kQuotientMask = 7;

// |x| = m 2^e, m < 2^53.
void significand_of(double ax, uint64_t* m, int* e) {
  uint64_t b = bits_of(ax);
  int field = static_cast<int>(b >> 52);
  *m = b & kMantissaMask;
  if (field == 0) {
    *e = 1 - kExponentBias - 52;
  } else {
    *m |= 1ull << 52;
    *e = field - kExponentBias - 52;
  }
}

}  // namespace

// remquo reports no error for an infinite x or a zero y (a NaN), as the C library's; remainder
// reports the domain error.
double bn_remquo(double x, double y, int* quotient) {
  *quotient = 0;
  if (is_nan(x) || is_nan(y)) return x + y;
  if (is_inf(x) || y == 0) return from_bits(kQuietNan);
  double ax = abs_of(x), ay = abs_of(y);
  if (is_inf(ay)) return x;
  // r = |x| mod |y| and q = trunc(|x| / |y|) mod 8
  uint64_t r = 0, q = 0;
  double rd = ax;
  if (ax >= ay) {
    uint64_t a, b;
    int ea, eb;
    significand_of(ax, &a, &ea);
    significand_of(ay, &b, &eb);
    q = a / b;
    r = a % b;
    for (int gap = ea - eb; gap > 0;) {
      int step = gap < 11 ? gap : 11;
      uint64_t t = r << step;  // r < b < 2^53
      q = (q << step) + t / b;
      r = t % b;
      gap -= step;
    }
    // r 2^eb is below |y| and on its grid: the conversion and scaling are exact
    rd = mul_pow2(static_cast<double>(static_cast<int64_t>(r)), eb);
  }
  // To the nearest multiple: past half of |y|, or at half with q odd, one more (ay - rd exact).
  // The one more is added to the quotient's low bits, which may reach 8, as the C library's do.
  int n = static_cast<int>(q & kQuotientMask);
  if (rd > ay - rd || (rd == ay - rd && (q & 1))) {
    rd -= ay;
    n++;
  }
  bool negative_quotient = sign_bit(x) != sign_bit(y);
  *quotient = negative_quotient ? -n : n;
  return sign_bit(x) ? -rd : rd;
}

double bn_remainder(double x, double y) {
  if (!is_nan(x) && !is_nan(y) && (is_inf(x) || y == 0)) return domain_error();
  int quotient;
  return bn_remquo(x, y, &quotient);
}
