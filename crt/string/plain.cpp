// The plain forms of the memory and string functions: a byte at a time, as C defines each. The
// vector forms (string_body.h, memory_body.h) must give the same results; tests compare them.
#include "crt/string/forms.h"

namespace bn {
namespace str {

BN_PLAIN_FORM size_t plain_strlen(const char* s) {
  size_t n = 0;
  while (s[n] != 0) n++;
  return n;
}

BN_PLAIN_FORM size_t plain_strnlen(const char* s, size_t max) {
  size_t n = 0;
  while (n < max && s[n] != 0) n++;
  return n;
}

BN_PLAIN_FORM char* plain_strchr(const char* s, int c) {
  const char ch = static_cast<char>(c);
  for (;; s++) {
    if (*s == ch) return const_cast<char*>(s);
    if (*s == 0) return nullptr;
  }
}

BN_PLAIN_FORM char* plain_strrchr(const char* s, int c) {
  const char ch = static_cast<char>(c);
  const char* last = nullptr;
  for (;; s++) {
    if (*s == ch) last = s;
    if (*s == 0) return const_cast<char*>(last);
  }
}

BN_PLAIN_FORM void* plain_memchr(const void* s, int c, size_t n) {
  const uint8_t* p = static_cast<const uint8_t*>(s);
  for (size_t i = 0; i < n; i++) {
    if (p[i] == static_cast<uint8_t>(c)) return const_cast<uint8_t*>(p + i);
  }
  return nullptr;
}

BN_PLAIN_FORM void* plain_memrchr(const void* s, int c, size_t n) {
  const uint8_t* p = static_cast<const uint8_t*>(s);
  while (n > 0) {
    n--;
    if (p[n] == static_cast<uint8_t>(c)) return const_cast<uint8_t*>(p + n);
  }
  return nullptr;
}

// The comparisons answer the difference of the first differing bytes, read as unsigned.
BN_PLAIN_FORM int plain_memcmp(const void* a, const void* b, size_t n) {
  const uint8_t* x = static_cast<const uint8_t*>(a);
  const uint8_t* y = static_cast<const uint8_t*>(b);
  for (size_t i = 0; i < n; i++) {
    if (x[i] != y[i]) return static_cast<int>(x[i]) - static_cast<int>(y[i]);
  }
  return 0;
}

BN_PLAIN_FORM int plain_strncmp(const char* a, const char* b, size_t n) {
  for (size_t i = 0; i < n; i++) {
    uint8_t x = static_cast<uint8_t>(a[i]);
    uint8_t y = static_cast<uint8_t>(b[i]);
    if (x != y) return static_cast<int>(x) - static_cast<int>(y);
    if (x == 0) return 0;
  }
  return 0;
}

BN_PLAIN_FORM int plain_strcmp(const char* a, const char* b) { return plain_strncmp(a, b, SIZE_MAX); }

BN_PLAIN_FORM char* plain_stpcpy(char* dst, const char* src) {
  size_t i = 0;
  for (; src[i] != 0; i++) dst[i] = src[i];
  dst[i] = 0;
  return dst + i;
}

BN_PLAIN_FORM char* plain_strcpy(char* dst, const char* src) {
  plain_stpcpy(dst, src);
  return dst;
}

BN_PLAIN_FORM char* plain_strcat(char* dst, const char* src) {
  plain_stpcpy(dst + plain_strlen(dst), src);
  return dst;
}

// Pads with zeros and leaves dst unterminated when src fills it.
BN_PLAIN_FORM char* plain_strncpy(char* dst, const char* src, size_t n) {
  size_t i = 0;
  for (; i < n && src[i] != 0; i++) dst[i] = src[i];
  for (; i < n; i++) dst[i] = 0;
  return dst;
}

BN_PLAIN_FORM void* plain_move(void* dst, const void* src, size_t n) {
  uint8_t* d = static_cast<uint8_t*>(dst);
  const uint8_t* s = static_cast<const uint8_t*>(src);
  if (reinterpret_cast<uintptr_t>(d) - reinterpret_cast<uintptr_t>(s) >= n) {
    for (size_t i = 0; i < n; i++) d[i] = s[i];
  } else {
    while (n > 0) {
      n--;
      d[n] = s[n];
    }
  }
  return dst;
}

BN_PLAIN_FORM void* plain_fill(void* dst, int value, size_t n) {
  uint8_t* d = static_cast<uint8_t*>(dst);
  for (size_t i = 0; i < n; i++) d[i] = static_cast<uint8_t>(value);
  return dst;
}

}  // namespace str
}  // namespace bn
