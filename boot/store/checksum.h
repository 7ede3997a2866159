// Fletcher-64: two sums modulo 2^32 - 1 over the data read as little-endian 32-bit words, the
// last word completed with zeros; the value is the second sum above the first. Every record
// carries it, computed on one side of the machine's edge and checked on the other. Cheap
// under emulation (two additions a word, no table), and any change of one byte, or of any
// run of fewer than four bytes, changes it.
#pragma once
#include <stddef.h>
#include <stdint.h>

namespace boot {

class Fletcher64 {
 public:
  // Data may come in pieces of any size: the value is that of their concatenation.
  void update(const void* data, size_t size);
  uint64_t value() const;

 private:
  void add_word(uint32_t word);
  void reduce();

  uint64_t first_ = 0, second_ = 0;
  uint32_t words_since_reduce_ = 0;
  uint32_t partial_ = 0;       // bytes of a word not yet complete, low byte first
  uint32_t partial_bytes_ = 0;  // 0 to 3
};

uint64_t fletcher64(const void* data, size_t size);

}  // namespace boot
