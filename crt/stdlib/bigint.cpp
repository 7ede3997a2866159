/*
 * Orders two large products exactly, without rounding. Each side starts from a 64-bit value, grows
 * by mul_add, is scaled by powers of 5 and 2, and is then compared. Length decides first there, so
 * the top word in use must stay non-zero.
 */
#include "crt/stdlib/bigint.h"

namespace bn {

BigInt::BigInt(uint64_t v) {
  for (; v != 0; v >>= 32) w_[n_++] = static_cast<uint32_t>(v);
}

void BigInt::mul_add(uint32_t factor, uint32_t addend) {
  uint64_t carry = addend;
  for (int i = 0; i < n_; i++) {
    uint64_t t = static_cast<uint64_t>(w_[i]) * factor + carry;
    w_[i] = static_cast<uint32_t>(t);
    carry = t >> 32;
  }
  // The callers' values stay below kWords words (see kWords), so the test never drops a word.
  if (carry != 0 && n_ < kWords) w_[n_++] = static_cast<uint32_t>(carry);
}

void BigInt::mul_pow5(int64_t k) {
  constexpr uint32_t kPow5_13 = 1220703125;  // the largest power of 5 in a word
  for (; k >= 13; k -= 13) mul_add(kPow5_13, 0);
  // At most 12 factors remain, and 5^12 = 244140625 fits a word: k = 30 takes two steps of 13,
  // then 5^4 = 625.
  uint32_t rest = 1;
  for (; k > 0; k--) rest *= 5;
  mul_add(rest, 0);
}

void BigInt::shift_left(int64_t bits) {
  if (n_ == 0 || bits <= 0) return;
  int words = static_cast<int>(bits / 32);
  int s = static_cast<int>(bits % 32);
  int top = n_ + words + 1 <= kWords ? n_ + words + 1 : kWords;
  // Goes from the top down, since each word is made from lower ones that must still hold their old
  // values.
  for (int i = top - 1; i >= 0; i--) {
    int src = i - words;
    uint32_t hi = src >= 0 && src < n_ ? w_[src] : 0;
    uint32_t lo = src >= 1 && src - 1 < n_ ? w_[src - 1] : 0;
    w_[i] = s == 0 ? hi : (hi << s) | (lo >> (32 - s));
  }
  n_ = top;
  while (n_ > 0 && w_[n_ - 1] == 0) n_--;
}

int BigInt::compare(const BigInt& other) const {
  if (n_ != other.n_) return n_ < other.n_ ? -1 : 1;
  for (int i = n_ - 1; i >= 0; i--) {
    if (w_[i] != other.w_[i]) return w_[i] < other.w_[i] ? -1 : 1;
  }
  return 0;
}

}  // namespace bn
