/*
 * Reports a failed assertion as a series of small console writes, converting the line number in a
 * stack buffer instead of calling the printf family, then halts through bn_abort.
 */
#include "crt/assert.h"

#include "crt/alloc.h"
#include "crt/string.h"
#include "runtime/console.h"

namespace {

void write_text(const char* s) {
  if (s != nullptr) bn_lua_write(s, bn_strlen(s));
}

void write_decimal(int value) {
  char text[12];
  int n = sizeof text;
  // Negating in unsigned arithmetic keeps INT_MIN defined: its magnitude 2147483648 fits, and ten
  // digits with the sign take 11 of the 12 bytes.
  unsigned magnitude = value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
  do {
    text[--n] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) text[--n] = '-';
  bn_lua_write(text + n, sizeof text - n);
}

}  // namespace

extern "C" void bn_assert_fail(const char* expression, const char* file, int line) {
  bn_lua_flush_output();
  write_text("assertion failed: ");
  write_text(expression);
  write_text(" (");
  write_text(file);
  write_text(":");
  write_decimal(line);
  write_text(")");
  bn_lua_writeline();
  bn_abort();
}
