// 64-bit division, shifts and comparisons. x86_64 has them as instructions; these are for code
// that names the routines (or was compiled for a target without them).
#include "crt/builtins.h"

namespace {
const int64_t kMin64 = static_cast<int64_t>(UINT64_C(1) << 63);

void trap_on_zero(uint64_t divisor) {
  if (divisor == 0) __builtin_trap();
}
}  // namespace

extern "C" {

uint64_t bn_udivmoddi4(uint64_t a, uint64_t b, uint64_t* remainder) {
  trap_on_zero(b);
  if (remainder != nullptr) *remainder = a % b;
  return a / b;
}

int64_t bn_divmoddi4(int64_t a, int64_t b, int64_t* remainder) {
  trap_on_zero(static_cast<uint64_t>(b));
  int64_t q, r;
  if (a == kMin64 && b == -1) {
    q = kMin64;  // the one quotient past the range wraps
    r = 0;
  } else {
    q = a / b;
    r = a % b;
  }
  if (remainder != nullptr) *remainder = r;
  return q;
}

uint64_t bn_udivdi3(uint64_t a, uint64_t b) { return bn_udivmoddi4(a, b, nullptr); }
uint64_t bn_umoddi3(uint64_t a, uint64_t b) {
  uint64_t r;
  bn_udivmoddi4(a, b, &r);
  return r;
}
int64_t bn_divdi3(int64_t a, int64_t b) { return bn_divmoddi4(a, b, nullptr); }
int64_t bn_moddi3(int64_t a, int64_t b) {
  int64_t r;
  bn_divmoddi4(a, b, &r);
  return r;
}

int64_t bn_muldi3(int64_t a, int64_t b) {
  return static_cast<int64_t>(static_cast<uint64_t>(a) * static_cast<uint64_t>(b));
}
int64_t bn_negdi2(int64_t a) { return static_cast<int64_t>(0 - static_cast<uint64_t>(a)); }

int64_t bn_ashldi3(int64_t a, int count) {
  return static_cast<int64_t>(static_cast<uint64_t>(a) << (count & 63));
}
int64_t bn_ashrdi3(int64_t a, int count) { return a >> (count & 63); }
int64_t bn_lshrdi3(int64_t a, int count) {
  return static_cast<int64_t>(static_cast<uint64_t>(a) >> (count & 63));
}

int bn_cmpdi2(int64_t a, int64_t b) { return a < b ? 0 : a == b ? 1 : 2; }
int bn_ucmpdi2(uint64_t a, uint64_t b) { return a < b ? 0 : a == b ? 1 : 2; }

}  // extern "C"
