// Day arithmetic of the proleptic Gregorian calendar, shared by gmtime, mktime and strftime.
// Days are counted from 1970-01-01; years are full years (1900 + tm_year).
#pragma once
#include <stdint.h>

namespace bn::calendar {

const int64_t kSecondsPerDay = 86400;
const int64_t kYearBase = 1900;  // tm_year counts from here

// Floor division and the matching remainder (0 <= r < d), for negative values too.
inline int64_t floor_div(int64_t n, int64_t d) { return n / d - (n % d < 0 ? 1 : 0); }
inline int64_t floor_mod(int64_t n, int64_t d) { return n - floor_div(n, d) * d; }

inline bool is_leap(int64_t year) { return floor_mod(year, 4) == 0 && (floor_mod(year, 100) != 0 || floor_mod(year, 400) == 0); }
inline int days_in_year(int64_t year) { return is_leap(year) ? 366 : 365; }

// Days from 1970-01-01 to the first of month (1..12) of year. Exact for any year whose day
// count fits 64 bits with room (|year| < 2^50).
int64_t days_from_civil(int64_t year, int month);

struct CivilDate {
  int64_t year;
  int month;  // 1..12
  int day;    // 1..31
  int yday;   // 0..365
};
CivilDate civil_from_days(int64_t days);

}  // namespace bn::calendar
