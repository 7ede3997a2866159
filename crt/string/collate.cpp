// Collation in the C locale, the only one there is: byte order, as strcmp.
#include "crt/string.h"

extern "C" int bn_strcoll(const char* a, const char* b) { return bn_strcmp(a, b); }

// The transformed string is the string itself. As the C library does, it copies at most n
// bytes (the terminator only when it fits) and answers the full length.
extern "C" size_t bn_strxfrm(char* dst, const char* src, size_t n) {
  size_t length = bn_strlen(src);
  if (n != 0) bn_memcpy(dst, src, length < n ? length + 1 : n);
  return length;
}
