#include "crt/stdlib/bigint.h"

namespace bn {

BigInt::BigInt(uint64_t v) {
  if (v != 0) w_[n_++] = v;
}

void BigInt::mul_add(uint64_t factor, uint64_t addend) {
  uint64_t carry = addend;
  for (int i = 0; i < n_; i++) {
    unsigned __int128 t = static_cast<unsigned __int128>(w_[i]) * factor + carry;
    w_[i] = static_cast<uint64_t>(t);
    carry = static_cast<uint64_t>(t >> 64);
  }
  // The callers' values stay below kWords words (see kWords), so the test never drops a word.
  if (carry != 0 && n_ < kWords) w_[n_++] = carry;
}

void BigInt::mul_pow5(int64_t k) {
  constexpr uint64_t kPow5_27 = 7450580596923828125u;  // the largest power of 5 in a word
  for (; k >= 27; k -= 27) mul_add(kPow5_27, 0);
  uint64_t rest = 1;
  for (; k > 0; k--) rest *= 5;
  if (rest != 1) mul_add(rest, 0);
}

void BigInt::shift_left(int64_t bits) {
  if (n_ == 0 || bits <= 0) return;
  int words = static_cast<int>(bits / 64);
  int s = static_cast<int>(bits % 64);
  int top = n_ + words + 1 <= kWords ? n_ + words + 1 : kWords;
  for (int i = top - 1; i >= 0; i--) {
    int src = i - words;
    uint64_t hi = src >= 0 && src < n_ ? w_[src] : 0;
    uint64_t lo = src >= 1 && src - 1 < n_ ? w_[src - 1] : 0;
    w_[i] = s == 0 ? hi : (hi << s) | (lo >> (64 - s));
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
