// The C locale's classes as one table of class bits, computed at compile time.
#include "crt/ctype.h"

#include <stdint.h>

namespace {

enum : uint8_t {
  kUpper = 1,
  kLower = 2,
  kDigit = 4,
  kSpace = 8,   // ' ', \t \n \v \f \r
  kPunct = 16,  // printing, neither space nor alphanumeric
  kCntrl = 32,  // 0..31 and 127
  kHex = 64,    // 0-9 a-f A-F
  kBlank = 128, // the space character itself, printing but in no other class
};

constexpr uint8_t class_of(int c) {
  if (c >= 'A' && c <= 'Z') return kUpper | (c <= 'F' ? kHex : 0);
  if (c >= 'a' && c <= 'z') return kLower | (c <= 'f' ? kHex : 0);
  if (c >= '0' && c <= '9') return kDigit | kHex;
  if (c == ' ') return kSpace | kBlank;
  if (c >= '\t' && c <= '\r') return kSpace | kCntrl;
  if (c < 32 || c == 127) return kCntrl;
  if (c < 127) return kPunct;
  return 0;  // 128..255: no class in the C locale
}

// kClasses[c]: the class bits of byte c, 256 entries.
struct ClassTable {
  uint8_t bits[256];
  constexpr ClassTable() : bits() {
    for (int c = 0; c < 256; c++) bits[c] = class_of(c);
  }
};
constexpr ClassTable kClasses;

// EOF and values outside 0..255 belong to no class.
int has(int c, uint8_t mask) {
  if (c < 0 || c > 255) return 0;
  return (kClasses.bits[c] & mask) != 0;
}

}  // namespace

extern "C" int bn_isalnum(int c) { return has(c, kUpper | kLower | kDigit); }
extern "C" int bn_isalpha(int c) { return has(c, kUpper | kLower); }
extern "C" int bn_isblank(int c) { return c == ' ' || c == '\t'; }
extern "C" int bn_iscntrl(int c) { return has(c, kCntrl); }
extern "C" int bn_isdigit(int c) { return has(c, kDigit); }
extern "C" int bn_isgraph(int c) { return has(c, kUpper | kLower | kDigit | kPunct); }
extern "C" int bn_islower(int c) { return has(c, kLower); }
extern "C" int bn_isprint(int c) { return has(c, kUpper | kLower | kDigit | kPunct | kBlank); }
extern "C" int bn_ispunct(int c) { return has(c, kPunct); }
extern "C" int bn_isspace(int c) { return has(c, kSpace); }
extern "C" int bn_isupper(int c) { return has(c, kUpper); }
extern "C" int bn_isxdigit(int c) { return has(c, kHex); }
extern "C" int bn_tolower(int c) { return bn_isupper(c) ? c - 'A' + 'a' : c; }
extern "C" int bn_toupper(int c) { return bn_islower(c) ? c - 'a' + 'A' : c; }
