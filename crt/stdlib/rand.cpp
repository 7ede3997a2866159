// The pseudo-random generator of C's own example: a linear congruential generator whose
// result is bits 16 to 30 of the state, so BN_RAND_MAX is 32767. One state for the program;
// it starts as if bn_srand(1) had been called.
#include "crt/stdlib.h"

#include <stdint.h>

namespace {
uint32_t gRandState = 1;
}  // namespace

extern "C" int bn_rand(void) {
  gRandState = gRandState * 1103515245u + 12345u;
  return static_cast<int>((gRandState / 65536) % (BN_RAND_MAX + 1u));
}

extern "C" void bn_srand(unsigned seed) { gRandState = seed; }
