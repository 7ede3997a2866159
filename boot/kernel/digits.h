// Numbers as text for the kernel's own reports (it has no formatted output of its own).
#pragma once
#include <stddef.h>
#include <stdint.h>

namespace boot {

const size_t kDecimalDigitsMax = 20;

// Writes v in decimal, most significant digit first, without a terminator; returns the count.
inline size_t format_decimal(uint64_t v, char out[kDecimalDigitsMax]) {
  char reversed[kDecimalDigitsMax];
  size_t n = 0;
  do {
    reversed[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  for (size_t i = 0; i < n; i++) out[i] = reversed[n - 1 - i];
  return n;
}

}  // namespace boot
