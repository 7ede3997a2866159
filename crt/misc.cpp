/*
 * Gives constant answers to environment queries; only the clock counter changes between calls.
 */
#include "crt/misc.h"

namespace {
long gClockCalls = 0;
// An array rather than a literal, because bn_setlocale returns a non-const pointer.
char gLocaleName[] = "C";
}  // namespace

extern "C" long bn_clock(void) { return gClockCalls++; }

extern "C" int64_t bn_time(int64_t* t) {
  const int64_t kFixedTime = 1704067200;
  if (t != nullptr) *t = kFixedTime;
  return kFixedTime;
}

extern "C" char* bn_getenv(const char*) { return nullptr; }

extern "C" int bn_system(const char*) { return -1; }

extern "C" char* bn_setlocale(int, const char*) { return gLocaleName; }
