// Searching strings: spans over a set of bytes, substrings, the last byte of a run, tokens.
#include <stdint.h>

#include "crt/string.h"

namespace {

// The bytes of a NUL-terminated set as 256 bits, for spans in one pass over each string.
struct ByteSet {
  uint64_t bits[4] = {0, 0, 0, 0};
  explicit ByteSet(const char* set) {
    for (const uint8_t* p = reinterpret_cast<const uint8_t*>(set); *p != 0; p++) bits[*p >> 6] |= 1ull << (*p & 63);
  }
  bool has(uint8_t c) const { return (bits[c >> 6] >> (c & 63)) & 1; }
};

// Length of the leading run of s whose bytes are (inside) or are not (!inside) in set; the
// terminator is never in the run.
size_t span(const char* s, const char* set, bool inside) {
  ByteSet bytes(set);
  size_t n = 0;
  for (;; n++) {
    uint8_t c = static_cast<uint8_t>(s[n]);
    if (c == 0 || bytes.has(c) != inside) return n;
  }
}

char* gTokenNext = nullptr;  // where strtok goes on when called with a null string

}  // namespace

extern "C" size_t bn_strspn(const char* s, const char* accept) { return span(s, accept, true); }

extern "C" size_t bn_strcspn(const char* s, const char* reject) { return span(s, reject, false); }

extern "C" char* bn_strpbrk(const char* s, const char* accept) {
  s += span(s, accept, false);
  return *s != 0 ? const_cast<char*>(s) : nullptr;
}

// Candidates start at each occurrence of the needle's first byte.
extern "C" char* bn_strstr(const char* haystack, const char* needle) {
  size_t n = bn_strlen(needle);
  if (n == 0) return const_cast<char*>(haystack);
  for (const char* p = bn_strchr(haystack, needle[0]); p != nullptr; p = bn_strchr(p + 1, needle[0])) {
    if (bn_strncmp(p, needle, n) == 0) return const_cast<char*>(p);
  }
  return nullptr;
}

extern "C" char* bn_strtok(char* s, const char* delimiters) {
  if (s == nullptr) s = gTokenNext;
  if (s == nullptr) return nullptr;
  s += bn_strspn(s, delimiters);
  if (*s == 0) {
    gTokenNext = nullptr;
    return nullptr;
  }
  char* end = s + bn_strcspn(s, delimiters);
  if (*end != 0) {
    *end = 0;
    gTokenNext = end + 1;
  } else {
    gTokenNext = nullptr;
  }
  return s;
}
