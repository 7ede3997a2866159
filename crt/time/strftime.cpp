// strftime in the C locale. Numbers print as the C library on Linux prints them: a field of n
// digits is zero-padded to n characters, the sign counted among them; years are plain
// decimals, centuries have at least two digits as C asks (glibc prints one below year 1000);
// fields out of their range print as they are, names out of range as "?".
#include "crt/string.h"
#include "crt/time.h"
#include "crt/time/calendar.h"

using namespace bn::calendar;

namespace {

const char* const kWeekdays[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
const char* const kMonths[12] = {"January", "February", "March",     "April",   "May",      "June",
                                 "July",    "August",   "September", "October", "November", "December"};

// Output into the caller's buffer; once a byte does not fit (the terminator's place kept)
// nothing more is written and the result is 0.
struct Out {
  char* buffer;
  size_t size;
  size_t length;
  bool full;

  void put(char c);
  void put_text(const char* s, size_t n);
  void put_text(const char* s) { put_text(s, bn_strlen(s)); }
  // value in at least `digits` characters, padded with `pad` after the sign.
  void put_number(int64_t value, int digits, char pad);
};

// Out of line: called from every conversion, where inlined copies would only add size.
__attribute__((noinline)) void Out::put(char c) {
  if (full || length + 1 >= size) {
    full = true;
    return;
  }
  buffer[length++] = c;
}

__attribute__((noinline)) void Out::put_text(const char* s, size_t n) {
  for (size_t i = 0; i < n; i++) put(s[i]);
}

__attribute__((noinline)) void Out::put_number(int64_t value, int digits, char pad) {
  char text[24];
  int n = 0;
  uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  do {
    text[n++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  int width = n + (value < 0 ? 1 : 0);
  if (value < 0) put('-');
  for (; width < digits; width++) put(pad);
  while (n > 0) put(text[--n]);
}

// Names in the C locale; a field out of range has no name.
const char* name_of(int index, const char* const* names, int count) {
  return index >= 0 && index < count ? names[index] : "?";
}
void put_name(Out& out, int index, const char* const* names, int count, bool abbreviated) {
  const char* name = name_of(index, names, count);
  out.put_text(name, abbreviated && name[0] != '?' ? 3 : bn_strlen(name));
}

int64_t full_year(const bn_tm& tm) { return tm.tm_year + kYearBase; }

// The ISO 8601 week: weeks start on Monday, and week 1 is the one holding the year's first
// Thursday, so the first and last days of a year can belong to the neighbouring year.
struct IsoWeek {
  int64_t year;
  int week;
};
IsoWeek iso_week(const bn_tm& tm) {
  int64_t year = full_year(tm);
  int64_t monday_based = floor_mod(static_cast<int64_t>(tm.tm_wday) + 6, 7);
  int64_t thursday = tm.tm_yday - monday_based + 3;  // day of year of this week's Thursday
  if (thursday < 0) {
    year--;
    thursday += days_in_year(year);
  } else if (thursday >= days_in_year(year)) {
    thursday -= days_in_year(year);
    year++;
  }
  return IsoWeek{year, static_cast<int>(floor_div(thursday, 7) + 1)};
}

// Which modifier each conversion accepts: E for c C x X y Y, O for d e H I m M S u U V w W y.
bool accepts(char modifier, char conversion) {
  if (modifier == 0) return true;
  const char* allowed = modifier == 'E' ? "cCxXyY" : "deHImMSuUVwWy";
  return bn_strchr(allowed, conversion) != nullptr;
}

void format(Out& out, const char* f, const bn_tm& tm);

// One conversion; false when it is not one of C's.
bool convert(Out& out, char c, const bn_tm& tm) {
  switch (c) {
    case 'a': put_name(out, tm.tm_wday, kWeekdays, 7, true); break;
    case 'A': put_name(out, tm.tm_wday, kWeekdays, 7, false); break;
    case 'b':
    case 'h': put_name(out, tm.tm_mon, kMonths, 12, true); break;
    case 'B': put_name(out, tm.tm_mon, kMonths, 12, false); break;
    case 'c': format(out, "%a %b %e %H:%M:%S %Y", tm); break;
    // C asks for two digits (00-99); years 0 to 999 have a century of one digit.
    case 'C': out.put_number(floor_div(full_year(tm), 100), 2, '0'); break;
    case 'd': out.put_number(tm.tm_mday, 2, '0'); break;
    case 'D':
    case 'x': format(out, "%m/%d/%y", tm); break;
    case 'e': out.put_number(tm.tm_mday, 2, ' '); break;
    case 'F': format(out, "%Y-%m-%d", tm); break;
    case 'g': out.put_number(floor_mod(iso_week(tm).year, 100), 2, '0'); break;
    case 'G': out.put_number(iso_week(tm).year, 1, '0'); break;
    case 'H': out.put_number(tm.tm_hour, 2, '0'); break;
    case 'I': {
      int hour = tm.tm_hour > 12 ? tm.tm_hour - 12 : tm.tm_hour == 0 ? 12 : tm.tm_hour;
      out.put_number(hour, 2, '0');
      break;
    }
    case 'j': out.put_number(static_cast<int64_t>(tm.tm_yday) + 1, 3, '0'); break;
    case 'm': out.put_number(static_cast<int64_t>(tm.tm_mon) + 1, 2, '0'); break;
    case 'M': out.put_number(tm.tm_min, 2, '0'); break;
    case 'n': out.put('\n'); break;
    case 'p': out.put_text(tm.tm_hour > 11 ? "PM" : "AM"); break;
    case 'r': format(out, "%I:%M:%S %p", tm); break;
    case 'R': format(out, "%H:%M", tm); break;
    case 'S': out.put_number(tm.tm_sec, 2, '0'); break;
    case 't': out.put('\t'); break;
    case 'T':
    case 'X': format(out, "%H:%M:%S", tm); break;
    case 'u': out.put_number(floor_mod(static_cast<int64_t>(tm.tm_wday) - 1, 7) + 1, 1, '0'); break;
    // Weeks counted from the year's first Sunday (U) or Monday (W); days before it are week 0.
    case 'U': out.put_number((static_cast<int64_t>(tm.tm_yday) - tm.tm_wday + 7) / 7, 2, '0'); break;
    case 'W': {
      int64_t since_monday = floor_mod(static_cast<int64_t>(tm.tm_wday) - 1, 7);
      out.put_number((tm.tm_yday - since_monday + 7) / 7, 2, '0');
      break;
    }
    case 'V': out.put_number(iso_week(tm).week, 2, '0'); break;
    case 'w': out.put_number(tm.tm_wday, 1, '0'); break;
    case 'y': out.put_number(floor_mod(full_year(tm), 100), 2, '0'); break;
    case 'Y': out.put_number(full_year(tm), 1, '0'); break;
    case 'z': out.put_text("+0000"); break;
    case 'Z': out.put_text("GMT"); break;
    case '%': out.put('%'); break;
    default: return false;
  }
  return true;
}

void format(Out& out, const char* f, const bn_tm& tm) {
  while (*f != 0) {
    if (*f != '%') {
      out.put(*f++);
      continue;
    }
    const char* start = f++;
    char modifier = 0;
    if (*f == 'E' || *f == 'O') modifier = *f++;
    char c = *f;
    if (c != 0 && accepts(modifier, c) && convert(out, c, tm)) {
      f++;
      continue;
    }
    // Not a conversion: copied as it stands, up to and including the character that ended it.
    if (c != 0) f++;
    out.put_text(start, static_cast<size_t>(f - start));
  }
}

}  // namespace

extern "C" size_t bn_strftime(char* buffer, size_t size, const char* format_text, const bn_tm* tm) {
  Out out{buffer, size, 0, false};
  format(out, format_text, *tm);
  if (out.full || size == 0) return 0;
  buffer[out.length] = 0;
  return out.length;
}

extern "C" char* bn_asctime(const bn_tm* tm) {
  static char text[64];
  if (bn_strftime(text, sizeof text, "%a %b %e %H:%M:%S %Y\n", tm) == 0) return nullptr;
  return text;
}

extern "C" char* bn_ctime(const bn_time_t* t) {
  bn_tm tm;
  return bn_localtime_r(t, &tm) != nullptr ? bn_asctime(&tm) : nullptr;
}
