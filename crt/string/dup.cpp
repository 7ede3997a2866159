// Copies of strings in memory from the host (bn_malloc): null when the host refuses.
#include "crt/alloc.h"
#include "crt/string.h"

extern "C" char* bn_strndup(const char* s, size_t max) {
  size_t n = bn_strnlen(s, max);
  char* copy = static_cast<char*>(bn_malloc(n + 1));
  if (copy == nullptr) return nullptr;
  bn_memcpy(copy, s, n);
  copy[n] = 0;
  return copy;
}

extern "C" char* bn_strdup(const char* s) { return bn_strndup(s, static_cast<size_t>(-1)); }
