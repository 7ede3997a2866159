/*
 * Byte-at-a-time string primitives; the appending functions find the end of dst with bn_strlen,
 * then copy there. No function checks the room in dst, so the caller must provide it.
 */
#include "crt/string.h"

extern "C" size_t bn_strlen(const char* s) {
  size_t n = 0;
  while (s[n] != 0) n++;
  return n;
}

extern "C" size_t bn_strnlen(const char* s, size_t max) {
  // The bound is tested before the byte is read, so s needs no terminator within max bytes.
  size_t n = 0;
  while (n < max && s[n] != 0) n++;
  return n;
}

extern "C" int bn_strcmp(const char* a, const char* b) {
  while (*a != 0 && *a == *b) {
    a++;
    b++;
  }
  // Unsigned bytes keep the order independent of char's sign: 0x80 against 'a' gives 128 - 97 =
  // 31.
  return static_cast<int>(static_cast<uint8_t>(*a)) - static_cast<int>(static_cast<uint8_t>(*b));
}

extern "C" int bn_strncmp(const char* a, const char* b, size_t n) {
  for (size_t i = 0; i < n; i++) {
    uint8_t x = static_cast<uint8_t>(a[i]);
    uint8_t y = static_cast<uint8_t>(b[i]);
    if (x != y) return static_cast<int>(x) - static_cast<int>(y);
    if (x == 0) return 0;
  }
  return 0;
}

extern "C" char* bn_strchr(const char* s, int c) {
  const char ch = static_cast<char>(c);
  for (;; s++) {
    // Testing for a match before the end lets a search for 0 return the terminator's address.
    if (*s == ch) return const_cast<char*>(s);
    if (*s == 0) return nullptr;
  }
}

extern "C" char* bn_strrchr(const char* s, int c) {
  const char ch = static_cast<char>(c);
  const char* last = nullptr;
  for (;; s++) {
    if (*s == ch) last = s;
    if (*s == 0) return const_cast<char*>(last);
  }
}

extern "C" char* bn_strcpy(char* dst, const char* src) {
  size_t i = 0;
  for (; src[i] != 0; i++) dst[i] = src[i];
  dst[i] = 0;
  return dst;
}

// Like C's strncpy: pads with zeros and leaves dst unterminated when src fills it.
extern "C" char* bn_strncpy(char* dst, const char* src, size_t n) {
  size_t i = 0;
  for (; i < n && src[i] != 0; i++) dst[i] = src[i];
  for (; i < n; i++) dst[i] = 0;
  return dst;
}

extern "C" char* bn_strcat(char* dst, const char* src) {
  bn_strcpy(dst + bn_strlen(dst), src);
  return dst;
}

extern "C" char* bn_strncat(char* dst, const char* src, size_t n) {
  char* end = dst + bn_strlen(dst);
  // At most n bytes of src are read, but up to n + 1 are written.
  size_t length = bn_strnlen(src, n);
  bn_memcpy(end, src, length);
  end[length] = 0;
  return dst;
}
