/*
 * Appends text and digits to a fixed buffer through put, until print writes the line out and
 * empties the buffer for reuse.
 */
#include "boot/check/text.h"

#include "boot/kernel/digits.h"
#include "runtime/console.h"

namespace boot {

void Line::put(char c) {
  // One byte stays reserved for the terminator, so 511 characters fit and further ones are
  // dropped.
  if (length_ + 1 < sizeof(buffer_)) {
    buffer_[length_++] = c;
    buffer_[length_] = '\0';
  }
}

Line& Line::text(const char* s) {
  while (*s != '\0') put(*s++);
  return *this;
}

Line& Line::decimal(uint64_t v) {
  char digits[kDecimalDigitsMax];
  const size_t n = format_decimal(v, digits);
  for (size_t i = 0; i < n; i++) put(digits[i]);
  return *this;
}

Line& Line::hex16(uint64_t v) {
  for (int shift = 60; shift >= 0; shift -= 4) put("0123456789abcdef"[(v >> shift) & 15]);
  return *this;
}

void Line::print() {
  bn_lua_write(buffer_, length_);
  bn_lua_write("\n", 1);
  length_ = 0;
  buffer_[0] = '\0';
}

}  // namespace boot
