#include "crt/format.h"

#include <stdint.h>

#include "crt/string.h"

namespace {

struct Sink {
  char* buffer;
  size_t size;
  size_t length;

  void put(char c) {
    if (length + 1 < size) buffer[length] = c;
    length++;
  }
  void put_run(const char* s, size_t n) {
    for (size_t i = 0; i < n; i++) put(s[i]);
  }
  void pad(char c, size_t n) {
    for (size_t i = 0; i < n; i++) put(c);
  }
};

struct Conversion {
  bool left = false;
  bool zero = false;
  size_t width = 0;
  bool has_precision = false;
  size_t precision = 0;
};

void put_field(Sink& sink, const Conversion& conv_spec, const char* text, size_t n, const char* sign) {
  size_t sign_len = bn_strlen(sign);
  size_t total = n + sign_len;
  size_t fill = conv_spec.width > total ? conv_spec.width - total : 0;
  if (conv_spec.left) {
    sink.put_run(sign, sign_len);
    sink.put_run(text, n);
    sink.pad(' ', fill);
  } else if (conv_spec.zero) {
    sink.put_run(sign, sign_len);
    sink.pad('0', fill);
    sink.put_run(text, n);
  } else {
    sink.pad(' ', fill);
    sink.put_run(sign, sign_len);
    sink.put_run(text, n);
  }
}

size_t to_digits(uint64_t v, unsigned base, bool upper, char* out) {
  const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  char tmp[24];
  size_t n = 0;
  do {
    tmp[n++] = digits[v % base];
    v /= base;
  } while (v != 0);
  for (size_t i = 0; i < n; i++) out[i] = tmp[n - 1 - i];
  return n;
}

}  // namespace

extern "C" int bn_vsnprintf(char* buffer, size_t size, const char* format, va_list args) {
  Sink sink{buffer, size, 0};
  if (format == nullptr) format = "";
  const char* p = format;
  while (*p != 0) {
    if (*p != '%') {
      sink.put(*p++);
      continue;
    }
    const char* start = p++;
    Conversion conv_spec;
    for (;; p++) {
      if (*p == '-') conv_spec.left = true;
      else if (*p == '0') conv_spec.zero = true;
      else break;
    }
    if (*p == '*') {
      int w = va_arg(args, int);
      if (w < 0) {
        conv_spec.left = true;
        w = -w;
      }
      conv_spec.width = static_cast<size_t>(w);
      p++;
    } else {
      while (*p >= '0' && *p <= '9') conv_spec.width = conv_spec.width * 10 + static_cast<size_t>(*p++ - '0');
    }
    if (*p == '.') {
      p++;
      conv_spec.has_precision = true;
      while (*p >= '0' && *p <= '9') conv_spec.precision = conv_spec.precision * 10 + static_cast<size_t>(*p++ - '0');
    }
    int longs = 0;
    bool size_mod = false;
    while (*p == 'l') {
      longs++;
      p++;
    }
    if (*p == 'z') {
      size_mod = true;
      p++;
    }
    char conv = *p;
    char digits[24];
    switch (conv) {
      case '%':
        sink.put('%');
        p++;
        break;
      case 'c': {
        char c = static_cast<char>(va_arg(args, int));
        put_field(sink, conv_spec, &c, 1, "");
        p++;
        break;
      }
      case 's': {
        const char* s = va_arg(args, const char*);
        if (s == nullptr) s = "(null)";
        size_t n = conv_spec.has_precision ? bn_strnlen(s, conv_spec.precision) : bn_strlen(s);
        Conversion plain = conv_spec;
        plain.zero = false;
        put_field(sink, plain, s, n, "");
        p++;
        break;
      }
      case 'd':
      case 'i': {
        int64_t v = size_mod ? static_cast<int64_t>(va_arg(args, long))
                    : longs >= 2 ? va_arg(args, long long)
                    : longs == 1 ? va_arg(args, long)
                                 : va_arg(args, int);
        uint64_t mag = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
        size_t n = to_digits(mag, 10, false, digits);
        put_field(sink, conv_spec, digits, n, v < 0 ? "-" : "");
        p++;
        break;
      }
      case 'u':
      case 'x':
      case 'X': {
        uint64_t v = size_mod ? static_cast<uint64_t>(va_arg(args, size_t))
                     : longs >= 2 ? va_arg(args, unsigned long long)
                     : longs == 1 ? va_arg(args, unsigned long)
                                  : va_arg(args, unsigned int);
        size_t n = to_digits(v, conv == 'u' ? 10 : 16, conv == 'X', digits);
        put_field(sink, conv_spec, digits, n, "");
        p++;
        break;
      }
      case 'p': {
        uintptr_t v = reinterpret_cast<uintptr_t>(va_arg(args, void*));
        size_t n = to_digits(v, 16, false, digits);
        put_field(sink, conv_spec, digits, n, "0x");
        p++;
        break;
      }
      default:
        // Unknown conversions, %n among them, are copied as they stand and consume no argument.
        if (conv == 0) {
          sink.put_run(start, static_cast<size_t>(p - start));
        } else {
          p++;
          sink.put_run(start, static_cast<size_t>(p - start));
        }
        break;
    }
  }
  if (size > 0) buffer[sink.length < size ? sink.length : size - 1] = 0;
  return static_cast<int>(sink.length);
}

extern "C" int bn_snprintf(char* buffer, size_t size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int n = bn_vsnprintf(buffer, size, format, args);
  va_end(args);
  return n;
}
