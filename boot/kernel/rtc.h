// The real-time clock in CMOS (ports 0x70 and 0x71), which QEMU sets from the build machine's
// clock (boot/run asks for UTC): how the store dates the files it keeps. Read when a file is
// stored; the machine has no other sense of the date.
#pragma once
#include <stdint.h>

namespace boot {

// The clock's date and time now, as seconds since 1970-01-01 00:00 UTC.
int64_t rtc_unix_time();

// Seconds since 1970-01-01 00:00 of a date of the proleptic Gregorian calendar (month 1 to
// 12, day 1 to 31).
int64_t unix_time(int64_t year, int month, int day, int hour, int minute, int second);

}  // namespace boot
