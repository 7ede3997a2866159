// Seconds since 1970-01-01 00:00:00 UTC broken down into a calendar record, and back.
#include <limits.h>

#include "crt/errno.h"
#include "crt/time.h"
#include "crt/time/calendar.h"

using namespace bn::calendar;

namespace {

bn_tm gStaticTm;


// The record of a time whose tm_year fits an int; false otherwise.
bool break_down(bn_time_t t, bn_tm* out) {
  int64_t days = floor_div(t, kSecondsPerDay);
  int64_t seconds = floor_mod(t, kSecondsPerDay);
  CivilDate date = civil_from_days(days);
  int64_t tm_year = date.year - kYearBase;
  if (tm_year < INT_MIN || tm_year > INT_MAX) return false;
  out->tm_sec = static_cast<int>(seconds % 60);
  out->tm_min = static_cast<int>(seconds / 60 % 60);
  out->tm_hour = static_cast<int>(seconds / 3600);
  out->tm_mday = date.day;
  out->tm_mon = date.month - 1;
  out->tm_year = static_cast<int>(tm_year);
  out->tm_wday = static_cast<int>(floor_mod(days + 4, 7));  // 1970-01-01 was a Thursday
  out->tm_yday = date.yday;
  out->tm_isdst = 0;
  return true;
}

}  // namespace

extern "C" bn_tm* bn_gmtime_r(const bn_time_t* t, bn_tm* out) {
  if (!break_down(*t, out)) {
    bn_errno = BN_EOVERFLOW;
    return nullptr;
  }
  return out;
}

extern "C" bn_tm* bn_gmtime(const bn_time_t* t) { return bn_gmtime_r(t, &gStaticTm); }

// The only time zone is UTC.
extern "C" bn_tm* bn_localtime_r(const bn_time_t* t, bn_tm* out) { return bn_gmtime_r(t, out); }

extern "C" bn_tm* bn_localtime(const bn_time_t* t) { return bn_gmtime_r(t, &gStaticTm); }

// Every field is an int, so months, days and seconds summed in 64 bits cannot overflow:
// |days| stays below 2^40 and |seconds| below 2^57.
extern "C" bn_time_t bn_mktime(bn_tm* tm) {
  int64_t months = static_cast<int64_t>(tm->tm_year) * 12 + tm->tm_mon;
  int64_t year = floor_div(months, 12) + kYearBase;
  int month = static_cast<int>(floor_mod(months, 12)) + 1;
  int64_t days = days_from_civil(year, month) + static_cast<int64_t>(tm->tm_mday) - 1;
  int64_t t = days * kSecondsPerDay + static_cast<int64_t>(tm->tm_hour) * 3600 +
              static_cast<int64_t>(tm->tm_min) * 60 + tm->tm_sec;
  bn_tm normal;
  if (!break_down(t, &normal)) {
    bn_errno = BN_EOVERFLOW;
    return -1;
  }
  *tm = normal;
  return t;
}
