// The clock of a machine that has none.
#include "crt/time.h"

namespace {
bn_clock_t gClockCalls = 0;
const bn_time_t kFixedTime = 1704067200;  // 2024-01-01 00:00:00 UTC
}  // namespace

extern "C" bn_clock_t bn_clock(void) { return gClockCalls++; }

extern "C" bn_time_t bn_time(bn_time_t* t) {
  if (t != nullptr) *t = kFixedTime;
  return kFixedTime;
}

extern "C" int bn_timespec_get(struct bn_timespec* ts, int base) {
  if (base != BN_TIME_UTC) return 0;
  ts->tv_sec = kFixedTime;
  ts->tv_nsec = 0;
  return base;
}

// Exact when the difference fits 64 bits; otherwise each end is rounded first.
extern "C" double bn_difftime(bn_time_t end, bn_time_t start) {
  bn_time_t difference = 0;
  if (!__builtin_sub_overflow(end, start, &difference)) return static_cast<double>(difference);
  return static_cast<double>(end) - static_cast<double>(start);
}
