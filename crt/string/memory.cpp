#include "crt/string.h"

// x86_64 string instructions: fast for large copies on every processor with ERMSB, and they
// keep the compiler from recognising a plain loop here and calling memcpy back. The boot host
// gets these; the hosted build hands copies to the C library's memcpy and memset instead, which
// the sanitizers can see into (they cannot see into inline assembly).
extern "C" void* bn_copy_forward(void* dst, const void* src, size_t n) {
  void* d = dst;
  __asm__ volatile("rep movsb" : "+D"(d), "+S"(src), "+c"(n) : : "memory");
  return dst;
}

extern "C" void* bn_fill_bytes(void* dst, int value, size_t n) {
  void* d = dst;
  __asm__ volatile("rep stosb" : "+D"(d), "+c"(n) : "a"(value) : "memory");
  return dst;
}

extern "C" void* bn_memcpy(void* dst, const void* src, size_t n) {
#ifdef BN_FREESTANDING
  return bn_copy_forward(dst, src, n);
#else
  return __builtin_memcpy(dst, src, n);
#endif
}

extern "C" void* bn_move_bytes(void* dst, const void* src, size_t n) {
  uint8_t* d = static_cast<uint8_t*>(dst);
  const uint8_t* s = static_cast<const uint8_t*>(src);
  if (d == s || n == 0) return dst;
  // A forward copy is safe unless dst starts inside [src, src + n): rep movsb moves one byte
  // at a time in increasing order.
  if (d < s || static_cast<size_t>(d - s) >= n) return bn_copy_forward(dst, src, n);
  while (n >= 8) {
    n -= 8;
    uint64_t w;
    __builtin_memcpy(&w, s + n, 8);
    __builtin_memcpy(d + n, &w, 8);
  }
  while (n > 0) {
    n--;
    d[n] = s[n];
  }
  return dst;
}

extern "C" void* bn_memmove(void* dst, const void* src, size_t n) {
#ifdef BN_FREESTANDING
  return bn_move_bytes(dst, src, n);
#else
  return __builtin_memmove(dst, src, n);
#endif
}

extern "C" void* bn_memset(void* dst, int value, size_t n) {
#ifdef BN_FREESTANDING
  return bn_fill_bytes(dst, value, n);
#else
  return __builtin_memset(dst, value, n);
#endif
}

extern "C" int bn_memcmp(const void* a, const void* b, size_t n) {
  const uint8_t* x = static_cast<const uint8_t*>(a);
  const uint8_t* y = static_cast<const uint8_t*>(b);
  for (size_t i = 0; i < n; i++) {
    if (x[i] != y[i]) return x[i] < y[i] ? -1 : 1;
  }
  return 0;
}

extern "C" void* bn_memchr(const void* s, int c, size_t n) {
  const uint8_t* p = static_cast<const uint8_t*>(s);
  for (size_t i = 0; i < n; i++) {
    if (p[i] == static_cast<uint8_t>(c)) return const_cast<uint8_t*>(p + i);
  }
  return nullptr;
}
