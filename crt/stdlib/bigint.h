// Unsigned integers of a few thousand bits, with only what exact decimal-to-binary comparison
// needs: no allocation, a fixed array of 64-bit words, least significant first.
#pragma once
#include <stdint.h>

namespace bn {

class BigInt {
 public:
  // 3200 bits: a decimal significand of 801 digits (2661 bits) times the largest power of two
  // its comparison adds, or 5^1125 (2612 bits) times a 64-bit number and a small power of two.
  static constexpr int kWords = 50;

  explicit BigInt(uint64_t v);
  // this × factor + addend.
  void mul_add(uint64_t factor, uint64_t addend);
  void mul_pow5(int64_t k);
  void shift_left(int64_t bits);
  // -1, 0 or 1 as this is less than, equal to or greater than other.
  int compare(const BigInt& other) const;

 private:
  uint64_t w_[kWords];
  int n_ = 0;  // words in use; w_[n_ - 1] != 0
};

}  // namespace bn
