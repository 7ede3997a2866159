/* The headers of C99 and C11 that name no function of their own, and inttypes.h's formats. */
#include <inttypes.h>
#include <iso646.h>
#include <stdalign.h>
#include <stdio.h>
#include <stdlib.h>
#include <stdnoreturn.h>

#include "check.h"

CHECK(sizeof(PRId64) == 3 && sizeof(PRIu8) == 2 && sizeof(SCNd8) == 4 && sizeof(PRIxPTR) == 3);
CHECK(sizeof(imaxdiv_t) == 2 * sizeof(intmax_t) && __alignas_is_defined && __alignof_is_defined);
#ifndef __cplusplus
CHECK(alignof(long long) == 8 && (1 and 1) && (0 or 1) && not 0 && (6 bitand 3) == 2);
static noreturn void stop(void) { _Exit(3); }
#else
[[noreturn]] static void stop(void) { _Exit(3); }
#endif
alignas(32) static char aligned[32];

int freestanding_main(void) {
  char text[64];
  int64_t big = INT64_MIN;
  uint_fast16_t fast = 65535;
  int n = snprintf(text, sizeof text, "%" PRId64 " %" PRIuFAST16 " %" PRIxMAX " %" PRIXPTR, big, fast,
                   (uintmax_t)imaxabs(-5), (uintptr_t)aligned);
  imaxdiv_t q = imaxdiv(INTMAX_C(-7), 2);
  char* end;
  n += (int)(strtoimax("-42", &end, 10) + (intmax_t)strtoumax("0x2a", &end, 0)) + (int)q.quot + (int)q.rem;
  if (n == 1000) stop();
  return n;
}
