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
  // Short pieces that fit (digits, a sign, padding of a few) go straight in; the rest, and an
  // empty fill, take the out-of-line forms.
  void write(const char* s, size_t n) {
    if (n <= kShortPiece && n <= cap - pos) {
      for (size_t i = 0; i < n; i++) buf[pos + i] = s[i];
      pos += n;
      total += n;
      return;
    }
    write_long(s, n);
  }
  void fill(char c, size_t n) {
    if (n != 0) fill_long(c, n);
  }
  void write_long(const char* s, size_t n);
  void fill_long(char c, size_t n);
  bool make_room();
  static constexpr size_t kShortPiece = 24;

  // Field by field: at -Os the compiler clears an aggregate with `rep stosd` first, which costs
  // a short snprintf a quarter of its time.
  static Sink make(char* buf, size_t cap, bool (*flush)(Sink*), void* target) {
    Sink s;
    s.buf = buf;
    s.cap = cap;
    s.pos = 0;
    s.total = 0;
    s.flush = flush;
    s.target = target;
    s.failed = false;
    return s;
  }
};

// One conversion directive; width and precision are already taken from '*' arguments. No
// member initialisers: the parser sets every field (initialisers make -Os clear the record with
// `rep stosd` at every directive).
struct Directive {
  bool left;
  bool plus;
  bool space;
  bool alt;
  bool zero;
  bool has_precision;
  size_t width;
  size_t precision;
  char conv;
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
