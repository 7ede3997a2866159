// Formatted output: the directive parser, the integer, character, string and pointer
// conversions, the byte sink, and the buffer entry points of the printf family.
#include "crt/format.h"

#include <limits.h>
#include <stdint.h>

#include "crt/stdio/format_sink.h"
#include "crt/string.h"

namespace bn::fmt {

bool Sink::make_room() {
  if (flush == nullptr || failed) return false;
  if (!flush(this)) {
    failed = true;
    return false;
  }
  return pos < cap;
}

void Sink::write_long(const char* s, size_t n) {
  total += n;
  while (n > 0 && (pos < cap || make_room())) {
    size_t k = cap - pos < n ? cap - pos : n;
    bn_memcpy(buf + pos, s, k);
    pos += k;
    s += k;
    n -= k;
  }
}

void Sink::fill_long(char c, size_t n) {
  total += n;
  while (n > 0 && (pos < cap || make_room())) {
    size_t k = cap - pos < n ? cap - pos : n;
    bn_memset(buf + pos, c, k);
    pos += k;
    n -= k;
  }
}

size_t open_field(Sink& sink, const Directive& directive, const char* prefix, size_t prefix_len, size_t body_len, bool zeros) {
  size_t used = prefix_len + body_len;
  size_t pad = directive.width > used ? directive.width - used : 0;
  if (directive.left) {
    sink.write(prefix, prefix_len);
    return pad;
  }
  bool zero_pad = zeros && directive.zero;
  if (!zero_pad) sink.fill(' ', pad);
  sink.write(prefix, prefix_len);
  if (zero_pad) sink.fill('0', pad);
  return 0;
}

namespace {

// A width or precision beyond this makes the result longer than an int can count.
constexpr size_t kFieldLimit = static_cast<size_t>(INT_MAX) + 1;

enum class Length { kNone, kChar, kShort, kLong, kLongLong, kMax, kSize, kPtrdiff, kLongDouble };

const char kLowerDigits[] = "0123456789abcdef";
const char kUpperDigits[] = "0123456789ABCDEF";

// "00" to "99": base 10 writes two digits a step.
const char kDigitPairs[] =
    "0001020304050607080910111213141516171819202122232425262728293031323334353637383940414243444546474849"
    "5051525354555657585960616263646566676869707172737475767778798081828384858687888990919293949596979899";

// Writes the digits of v backwards, ending just before `end`; returns how many.
// Base 10 divides by multiplying (what the compiler does at -O2, but not at -Os), by 100 while
// two digits or more remain; bases 8 and 16 shift.
size_t to_digits(uint64_t v, unsigned base, const char* alphabet, char* end) {
  size_t n = 0;
  int shift = base == 16 ? 4 : 3;
  if (base == 10) {
    char* p = end;
    for (; v >= 100; p -= 2) {
      // v / 100 for every 64-bit v: (v / 4) × ceil(2^68 / 100), the top 64 bits shifted by 2.
      uint64_t q = static_cast<uint64_t>((static_cast<unsigned __int128>(v >> 2) * 0x28F5C28F5C28F5C3u) >> 66);
      const char* pair = kDigitPairs + 2 * (v - q * 100);
      p[-2] = pair[0];
      p[-1] = pair[1];
      v = q;
    }
    if (v >= 10) {
      p -= 2;
      p[0] = kDigitPairs[2 * v];
      p[1] = kDigitPairs[2 * v + 1];
    } else {
      *--p = static_cast<char>('0' + v);
    }
    return static_cast<size_t>(end - p);
  }
  do {
    uint64_t q = base == 10 ? static_cast<uint64_t>((static_cast<unsigned __int128>(v) * 0xcccccccccccccccdu) >> 67)
                            : v >> shift;
    *--end = alphabet[v - q * base];
    v = q;
    n++;
  } while (v != 0);
  return n;
}

// d i u o x X p: sign or prefix, zeros up to the precision, the digits, padding.
void put_integer(Sink& sink, const Directive& directive, uint64_t magnitude, bool negative) {
  char conv = directive.conv;
  bool hex = conv == 'x' || conv == 'X' || conv == 'p';
  unsigned base = conv == 'o' ? 8 : hex ? 16 : 10;
  char digits[24];  // 22 octal digits hold 64 bits
  char* end = digits + sizeof digits;
  size_t n = 0;
  // A zero with precision 0 has no digits at all.
  if (magnitude != 0 || !directive.has_precision || directive.precision != 0) {
    n = to_digits(magnitude, base, conv == 'X' ? kUpperDigits : kLowerDigits, end);
  }
  size_t zeros = directive.has_precision && directive.precision > n ? directive.precision - n : 0;
  // '#' with o makes the first digit a 0.
  if (conv == 'o' && directive.alt && zeros == 0 && (n == 0 || end[-static_cast<ptrdiff_t>(n)] != '0')) zeros = 1;

  char prefix[3];
  size_t plen = 0;
  bool is_signed = conv == 'd' || conv == 'i' || conv == 'p';
  if (negative) prefix[plen++] = '-';
  else if (is_signed && directive.plus) prefix[plen++] = '+';
  else if (is_signed && directive.space) prefix[plen++] = ' ';
  if (conv == 'p' || (hex && directive.alt && magnitude != 0)) {
    prefix[plen++] = '0';
    prefix[plen++] = conv == 'X' ? 'X' : 'x';
  }
  size_t after = open_field(sink, directive, prefix, plen, zeros + n, !directive.has_precision);
  sink.fill('0', zeros);
  sink.write(end - n, n);
  sink.fill(' ', after);
}

void put_text(Sink& sink, const Directive& directive, const char* s, size_t n) {
  size_t after = open_field(sink, directive, "", 0, n, false);
  sink.write(s, n);
  sink.fill(' ', after);
}

// %ls: the C locale has the characters 0..127 only; false for any other.
bool put_wide_text(Sink& sink, const Directive& directive, const wchar_t* s) {
  size_t n = 0;
  while (s[n] != 0 && (!directive.has_precision || n < directive.precision)) {
    if (static_cast<uint32_t>(s[n]) > 127) return false;
    n++;
  }
  size_t after = open_field(sink, directive, "", 0, n, false);
  for (size_t i = 0; i < n; i++) sink.put(static_cast<char>(s[i]));
  sink.fill(' ', after);
  return true;
}

int64_t signed_argument(va_list* args, Length length) {
  switch (length) {
    case Length::kChar: return static_cast<signed char>(va_arg(*args, int));
    case Length::kShort: return static_cast<short>(va_arg(*args, int));
    case Length::kLong: return va_arg(*args, long);
    case Length::kLongLong: return va_arg(*args, long long);
    case Length::kMax: return va_arg(*args, intmax_t);
    case Length::kSize:
    case Length::kPtrdiff: return va_arg(*args, ptrdiff_t);
    default: return va_arg(*args, int);
  }
}

uint64_t unsigned_argument(va_list* args, Length length) {
  switch (length) {
    case Length::kChar: return static_cast<unsigned char>(va_arg(*args, unsigned));
    case Length::kShort: return static_cast<unsigned short>(va_arg(*args, unsigned));
    case Length::kLong: return va_arg(*args, unsigned long);
    case Length::kLongLong: return va_arg(*args, unsigned long long);
    case Length::kMax: return va_arg(*args, uintmax_t);
    case Length::kSize: return va_arg(*args, size_t);
    case Length::kPtrdiff: return static_cast<uint64_t>(va_arg(*args, ptrdiff_t));
    default: return va_arg(*args, unsigned);
  }
}

// Digits of a width or precision, saturated at kFieldLimit.
size_t read_count(const char*& p) {
  size_t v = 0;
  while (*p >= '0' && *p <= '9') {
    v = v * 10 + static_cast<size_t>(*p++ - '0');
    if (v > kFieldLimit) v = kFieldLimit;
  }
  return v;
}

Length read_length(const char*& p) {
  switch (*p) {
    case 'h':
      if (*++p != 'h') return Length::kShort;
      p++;
      return Length::kChar;
    case 'l':
      if (*++p != 'l') return Length::kLong;
      p++;
      return Length::kLongLong;
    case 'j': p++; return Length::kMax;
    case 'z': p++; return Length::kSize;
    case 't': p++; return Length::kPtrdiff;
    case 'L': p++; return Length::kLongDouble;
    default: return Length::kNone;
  }
}

// Reads the flags, width, precision and length of the directive after '%'; false when a
// width or precision is too large for the result to be counted.
bool read_directive(const char*& p, va_list* args, Directive& directive, Length& length) {
  directive.left = directive.plus = directive.space = directive.alt = directive.zero = false;
  directive.has_precision = false;
  directive.precision = 0;
  for (;; p++) {
    if (*p == '-') directive.left = true;
    else if (*p == '+') directive.plus = true;
    else if (*p == ' ') directive.space = true;
    else if (*p == '#') directive.alt = true;
    else if (*p == '0') directive.zero = true;
    else break;
  }
  if (*p == '*') {
    p++;
    int w = va_arg(*args, int);
    // A negative width argument is the '-' flag and its magnitude.
    if (w < 0) directive.left = true;
    directive.width = w < 0 ? static_cast<size_t>(0u - static_cast<unsigned>(w)) : static_cast<size_t>(w);
  } else {
    directive.width = read_count(p);
  }
  if (*p == '.') {
    p++;
    directive.has_precision = true;
    if (*p == '*') {
      p++;
      int v = va_arg(*args, int);
      // A negative precision argument is taken as if there were none.
      directive.has_precision = v >= 0;
      directive.precision = v >= 0 ? static_cast<size_t>(v) : 0;
    } else {
      directive.precision = read_count(p);
    }
  }
  length = read_length(p);
  directive.conv = *p;
  return directive.width < kFieldLimit && directive.precision < kFieldLimit;
}

// %n: the count of bytes so far, stored through the argument as its length modifier says.
// Flags, width and precision change nothing. The count is the one the call would answer, so
// it saturates where that does (the call then fails anyway).
void store_count(va_list* args, Length length, uint64_t total) {
  int64_t n = total > static_cast<uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(total);
  switch (length) {
    case Length::kChar: *va_arg(*args, signed char*) = static_cast<signed char>(n); break;
    case Length::kShort: *va_arg(*args, short*) = static_cast<short>(n); break;
    case Length::kLong: *va_arg(*args, long*) = n; break;
    case Length::kLongLong:
    case Length::kLongDouble: *va_arg(*args, long long*) = n; break;  // %Ln as %lln, as glibc
    case Length::kMax: *va_arg(*args, intmax_t*) = n; break;
    case Length::kSize: *va_arg(*args, ptrdiff_t*) = n; break;  // the signed type of size_t's width
    case Length::kPtrdiff: *va_arg(*args, ptrdiff_t*) = n; break;
    default: *va_arg(*args, int*) = static_cast<int>(n); break;
  }
}

// One directive after its flags: false when the call must fail.
bool convert(Sink& sink, Directive& directive, Length length, va_list* args) {
  switch (directive.conv) {
    case 'd':
    case 'i': {
      int64_t v = signed_argument(args, length);
      put_integer(sink, directive, v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v), v < 0);
      return true;
    }
    case 'u':
    case 'o':
    case 'x':
    case 'X':
      directive.plus = directive.space = false;
      put_integer(sink, directive, unsigned_argument(args, length), false);
      return true;
    case 'p': {
      void* v = va_arg(*args, void*);
      if (v == nullptr) {
        put_text(sink, directive, "(nil)", 5);
      } else {
        put_integer(sink, directive, reinterpret_cast<uintptr_t>(v), false);
      }
      return true;
    }
    case 'c': {
      unsigned c = va_arg(*args, unsigned);
      if (length == Length::kLong && c > 127) return false;
      char ch = static_cast<char>(c);
      put_text(sink, directive, &ch, 1);
      return true;
    }
    case 's': {
      if (length == Length::kLong) {
        const wchar_t* w = va_arg(*args, const wchar_t*);
        if (w != nullptr) return put_wide_text(sink, directive, w);
      } else {
        const char* s = va_arg(*args, const char*);
        if (s != nullptr) {
          put_text(sink, directive, s, directive.has_precision ? bn_strnlen(s, directive.precision) : bn_strlen(s));
          return true;
        }
      }
      // A null string prints as "(null)" when its precision lets all of it through.
      size_t n = directive.has_precision && directive.precision < 6 ? 0 : 6;
      put_text(sink, directive, "(null)", n);
      return true;
    }
    case 'e':
    case 'E':
    case 'f':
    case 'F':
    case 'g':
    case 'G':
    case 'a':
    case 'A':
      if (length == Length::kLongDouble) put_long_double(sink, directive, va_arg(*args, long double));
      else put_double(sink, directive, va_arg(*args, double));
      return true;
    default:
      return true;
  }
}

bool is_conversion(char c) {
  switch (c) {
    case 'd': case 'i': case 'u': case 'o': case 'x': case 'X': case 'p': case 'c': case 's':
    case 'e': case 'E': case 'f': case 'F': case 'g': case 'G': case 'a': case 'A': return true;
    default: return false;
  }
}

}  // namespace

int format(Sink& sink, const char* format, va_list* args) {
  const char* p = format != nullptr ? format : "";
  while (*p != 0) {
    if (*p != '%') {
      const char* run = p;
      while (*p != 0 && *p != '%') p++;
      sink.write(run, static_cast<size_t>(p - run));
      continue;
    }
    const char* start = p++;
    Directive directive;
    Length length;
    if (!read_directive(p, args, directive, length)) return -1;
    if (directive.conv == '%') {
      sink.put('%');
      p++;
      continue;
    }
    if (directive.conv == 'n') {
      p++;
      store_count(args, length, sink.total);
      continue;
    }
    if (!is_conversion(directive.conv)) {
      // Unknown conversions are copied as they stand and consume no argument.
      if (directive.conv != 0) p++;
      sink.write(start, static_cast<size_t>(p - start));
      continue;
    }
    p++;
    if (!convert(sink, directive, length, args)) return -1;
  }
  if (sink.failed || sink.total > static_cast<uint64_t>(INT_MAX)) return -1;
  return static_cast<int>(sink.total);
}

}  // namespace bn::fmt

namespace {

// The caller's buffer, size - 1 bytes of text and the terminator; the rest is counted only.
int format_to_buffer(char* buffer, size_t size, const char* format, va_list args) {
  bn::fmt::Sink sink = bn::fmt::Sink::make(buffer, size > 0 ? size - 1 : 0, nullptr, nullptr);
  va_list copy;
  va_copy(copy, args);
  int n = bn::fmt::format(sink, format, &copy);
  va_end(copy);
  if (size > 0) buffer[sink.pos] = 0;
  return n;
}

}  // namespace

extern "C" int bn_vsnprintf(char* buffer, size_t size, const char* format, va_list args) {
  return format_to_buffer(buffer, size, format, args);
}

extern "C" int bn_snprintf(char* buffer, size_t size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int n = format_to_buffer(buffer, size, format, args);
  va_end(args);
  return n;
}

// The caller promises room for the whole result, so the buffer has no bound.
extern "C" int bn_vsprintf(char* buffer, const char* format, va_list args) {
  return format_to_buffer(buffer, SIZE_MAX, format, args);
}

extern "C" int bn_sprintf(char* buffer, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int n = format_to_buffer(buffer, SIZE_MAX, format, args);
  va_end(args);
  return n;
}
