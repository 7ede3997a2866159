#include "boot/store/checksum.h"

namespace boot {
namespace {

const uint64_t kModulus = 0xFFFFFFFFull;
// Both sums start below the modulus; after n more words the second is below
// 2^32 * (1 + n (n + 3) / 2), which stays below 2^64 for n up to this.
const uint32_t kWordsBetweenReductions = 32768;

uint32_t load_le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

}  // namespace

void Fletcher64::reduce() {
  first_ %= kModulus;
  second_ %= kModulus;
  words_since_reduce_ = 0;
}

void Fletcher64::add_word(uint32_t word) {
  first_ += word;
  second_ += first_;
  if (++words_since_reduce_ == kWordsBetweenReductions) reduce();
}

void Fletcher64::update(const void* data, size_t size) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  while (size > 0 && partial_bytes_ != 0) {
    partial_ |= static_cast<uint32_t>(*p++) << (8 * partial_bytes_);
    size--;
    if (++partial_bytes_ == 4) {
      add_word(partial_);
      partial_ = 0;
      partial_bytes_ = 0;
    }
  }
  for (; size >= 4; p += 4, size -= 4) add_word(load_le32(p));
  for (; size > 0; size--) partial_ |= static_cast<uint32_t>(*p++) << (8 * partial_bytes_++);
}

uint64_t Fletcher64::value() const {
  Fletcher64 last = *this;
  if (last.partial_bytes_ != 0) last.add_word(last.partial_);
  last.reduce();
  return last.second_ << 32 | last.first_;
}

uint64_t fletcher64(const void* data, size_t size) {
  Fletcher64 sum;
  sum.update(data, size);
  return sum.value();
}

}  // namespace boot
