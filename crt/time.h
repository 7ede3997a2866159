// Time for a machine without a clock: time gives one fixed moment, clock counts its calls, and
// the one time zone is UTC (localtime is gmtime). The calendar is the proleptic Gregorian one.
#pragma once
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef int64_t bn_time_t;
typedef long bn_clock_t;

// The one time base of bn_timespec_get: UTC, from the fixed clock.
#define BN_TIME_UTC 1
struct bn_timespec {
  bn_time_t tv_sec;
  long tv_nsec;
};

// As the C library on Linux, so a program's arithmetic on clock values reads the same.
#define BN_CLOCKS_PER_SEC 1000000L

// struct tm of the C headers: the same fields, from the same file.
struct bn_tm {
#include "crt/include/_bn_tm_fields.h"
};

// Each call returns the number of earlier calls.
bn_clock_t bn_clock(void);
// 2024-01-01 00:00:00 UTC, stored into *t when t is not null.
bn_time_t bn_time(bn_time_t* t);
double bn_difftime(bn_time_t end, bn_time_t start);
// bn_time's moment and 0 nanoseconds for BN_TIME_UTC, answering it; 0 (nothing stored) for any
// other base.
int bn_timespec_get(struct bn_timespec* ts, int base);

// Null (bn_errno = BN_EOVERFLOW) when the year does not fit tm_year. The forms without _r
// share one static record.
struct bn_tm* bn_gmtime_r(const bn_time_t* t, struct bn_tm* out);
struct bn_tm* bn_gmtime(const bn_time_t* t);
struct bn_tm* bn_localtime_r(const bn_time_t* t, struct bn_tm* out);
struct bn_tm* bn_localtime(const bn_time_t* t);
// Normalises every field (any int value, negative included), fills tm_wday and tm_yday and
// answers the time; -1 (bn_errno = BN_EOVERFLOW, *tm unchanged) when the year does not fit.
bn_time_t bn_mktime(struct bn_tm* tm);

// The conversions of C99 with the E and O modifiers, in the C locale; %z is "+0000" and %Z
// "GMT". An unknown conversion, or a modifier on one that takes none, is copied as it stands.
// Answers the length written before the terminator, or 0 when it and the terminator do not
// fit in size bytes.
size_t bn_strftime(char* out, size_t size, const char* format, const struct bn_tm* tm);
// "Sun Jan  1 00:00:00 2024\n" in one static buffer.
char* bn_asctime(const struct bn_tm* tm);
char* bn_ctime(const bn_time_t* t);

#ifdef __cplusplus
}
#endif
