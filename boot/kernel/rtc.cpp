#include "boot/kernel/rtc.h"

#include "boot/kernel/cpu.h"

namespace boot {
namespace {

const uint16_t kIndexPort = 0x70, kDataPort = 0x71;
const uint8_t kSeconds = 0x00, kMinutes = 0x02, kHours = 0x04, kDay = 0x07, kMonth = 0x08, kYear = 0x09,
              kStatusA = 0x0A, kStatusB = 0x0B, kCentury = 0x32;
const uint8_t kUpdating = 0x80;      // status A: the clock is changing its registers
const uint8_t kBinary = 0x04;        // status B: values in binary, not BCD
const uint8_t kTwentyFourHour = 0x02;  // status B
const uint8_t kAfternoon = 0x80;     // the hour register in 12-hour mode

struct Reading {
  uint8_t second, minute, hour, day, month, year, century;
};

uint8_t cmos(uint8_t index) {
  outb(kIndexPort, index);  // bit 7 clear: NMIs stay enabled (the watchdog needs them)
  return inb(kDataPort);
}

Reading read_once() {
  while (cmos(kStatusA) & kUpdating) {
  }
  return {cmos(kSeconds), cmos(kMinutes), cmos(kHours), cmos(kDay), cmos(kMonth), cmos(kYear), cmos(kCentury)};
}

bool same(const Reading& a, const Reading& b) {
  return a.second == b.second && a.minute == b.minute && a.hour == b.hour && a.day == b.day && a.month == b.month &&
         a.year == b.year && a.century == b.century;
}

int from_bcd(uint8_t v) { return (v >> 4) * 10 + (v & 15); }

}  // namespace

// Days from the civil date: years counted from March, so the leap day ends a year, in eras of
// 400 years (146097 days).
int64_t unix_time(int64_t year, int month, int day, int hour, int minute, int second) {
  year -= month <= 2;
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const int64_t year_of_era = year - era * 400;
  const int64_t day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  const int64_t days = era * 146097 + day_of_era - 719468;
  return days * 86400 + hour * 3600 + minute * 60 + second;
}

int64_t rtc_unix_time() {
  // Read until two readings agree: the clock may tick between the registers.
  Reading r = read_once(), again;
  while (!same(r, again = read_once())) r = again;
  const uint8_t status = cmos(kStatusB);
  const bool bcd = (status & kBinary) == 0;
  const bool afternoon = (status & kTwentyFourHour) == 0 && (r.hour & kAfternoon) != 0;
  auto value = [bcd](uint8_t v) { return bcd ? from_bcd(v) : static_cast<int>(v); };
  int hour = value(static_cast<uint8_t>(r.hour & ~kAfternoon));
  if ((status & kTwentyFourHour) == 0) hour = hour % 12 + (afternoon ? 12 : 0);
  int century = value(r.century);
  if (century < 19 || century > 99) century = 20;  // no century register: this one
  return unix_time(century * 100 + value(r.year), value(r.month), value(r.day), hour, value(r.minute), value(r.second));
}

}  // namespace boot
