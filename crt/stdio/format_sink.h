// The pieces the formatted-output files share: where bytes go, one parsed directive, and the
// entry points of the floating conversions.
#pragma once
#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>

namespace bn::fmt {

// A window of bytes that formatted output fills. When it is full, `flush` empties it (a file)
// or, when there is none, further bytes are dropped (a buffer); `total` counts every byte.
struct Sink {
  char* buf;
  size_t cap;
  size_t pos;
  uint64_t total;
  bool (*flush)(Sink* sink);  // false: the bytes could not be written
  void* target;
  bool failed;

  void put(char c) {
    if (pos == cap && !make_room()) {
      total++;
      return;
    }
    buf[pos++] = c;
    total++;
  }
  void write(const char* s, size_t n);
  void fill(char c, size_t n);
  bool make_room();
};

// One conversion directive; width and precision are already taken from '*' arguments.
struct Directive {
  bool left = false;
  bool plus = false;
  bool space = false;
  bool alt = false;
  bool zero = false;
  bool has_precision = false;
  size_t width = 0;
  size_t precision = 0;
  char conv = 0;
};

// Pads a field of prefix_len + body_len bytes to the width: spaces before it, or zeros after
// the prefix when `zeros` allows it. Writes the prefix; returns the spaces that go after the
// body (left-justified fields).
size_t open_field(Sink& sink, const Directive& directive, const char* prefix, size_t prefix_len, size_t body_len, bool zeros);

// The floating conversions e E f F g G a A of a double or of an x87 long double.
void put_double(Sink& sink, const Directive& directive, double value);
void put_long_double(Sink& sink, const Directive& directive, long double value);

// Formats into the sink; the number of bytes of the whole result, or -1.
int format(Sink& sink, const char* format, va_list* args);

}  // namespace bn::fmt
