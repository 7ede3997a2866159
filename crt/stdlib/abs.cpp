// The magnitude of the most negative value does not fit; it comes back unchanged, as the
// processor's two's complement negation gives it.
#include "crt/number.h"

extern "C" int bn_abs(int v) { return v < 0 ? static_cast<int>(0u - static_cast<unsigned>(v)) : v; }
extern "C" long bn_labs(long v) { return v < 0 ? static_cast<long>(0ul - static_cast<unsigned long>(v)) : v; }
extern "C" long long bn_llabs(long long v) {
  return v < 0 ? static_cast<long long>(0ull - static_cast<unsigned long long>(v)) : v;
}
