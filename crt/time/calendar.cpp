// The calendar counted in 400-year eras of 146097 days each, starting on 1 March, so the leap
// day falls at the end of a counting year and every month before it has a fixed offset.
#include "crt/time/calendar.h"

namespace bn::calendar {
namespace {

const int64_t kDaysPerEra = 146097;
// 0000-03-01, the start of era 0, is 719468 days before 1970-01-01.
const int64_t kEpochShift = 719468;

// Days from 1 March to the first of a month, months counted from March (0) to February (11).
int march_month_start(int march_month) { return (153 * march_month + 2) / 5; }

}  // namespace

int64_t days_from_civil(int64_t year, int month) {
  if (month <= 2) year--;  // January and February end the counting year before
  int64_t era = floor_div(year, 400);
  int64_t year_of_era = year - era * 400;  // 0..399
  int march_month = month > 2 ? month - 3 : month + 9;
  int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + march_month_start(march_month);
  return era * kDaysPerEra + day_of_era - kEpochShift;
}

CivilDate civil_from_days(int64_t days) {
  int64_t shifted = days + kEpochShift;
  int64_t era = floor_div(shifted, kDaysPerEra);
  int64_t day_of_era = shifted - era * kDaysPerEra;  // 0..146096
  // The last day of each 4-, 100- and 400-year cycle is taken out before dividing by 365.
  int64_t year_of_era = (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  int day_of_year = static_cast<int>(day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100));
  int march_month = (5 * day_of_year + 2) / 153;
  CivilDate date;
  date.day = day_of_year - march_month_start(march_month) + 1;
  date.month = march_month < 10 ? march_month + 3 : march_month - 9;
  date.year = year_of_era + era * 400 + (date.month <= 2 ? 1 : 0);
  date.yday = static_cast<int>(days - days_from_civil(date.year, 1));
  return date;
}

}  // namespace bn::calendar
