// The time functions against the C library under TZ=UTC0, where its local time is UTC too.
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <ctime>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "crt/errno.h"
#include "crt/time.h"

namespace {

class CrtTime : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    setenv("TZ", "UTC0", 1);
    tzset();
  }
};

tm to_libc(const bn_tm& t) {
  tm out = {};
  out.tm_sec = t.tm_sec;
  out.tm_min = t.tm_min;
  out.tm_hour = t.tm_hour;
  out.tm_mday = t.tm_mday;
  out.tm_mon = t.tm_mon;
  out.tm_year = t.tm_year;
  out.tm_wday = t.tm_wday;
  out.tm_yday = t.tm_yday;
  out.tm_isdst = t.tm_isdst;
  out.tm_zone = "GMT";  // what the C library's gmtime gives
  return out;
}

std::string fields(const bn_tm& t) {
  return std::to_string(t.tm_year) + "/" + std::to_string(t.tm_mon) + "/" + std::to_string(t.tm_mday) + " " +
         std::to_string(t.tm_hour) + ":" + std::to_string(t.tm_min) + ":" + std::to_string(t.tm_sec) + " w" +
         std::to_string(t.tm_wday) + " y" + std::to_string(t.tm_yday) + " d" + std::to_string(t.tm_isdst);
}
std::string fields(const tm& t) {
  bn_tm b = {t.tm_sec, t.tm_min, t.tm_hour, t.tm_mday, t.tm_mon, t.tm_year, t.tm_wday, t.tm_yday, t.tm_isdst};
  return fields(b);
}

// Every conversion of C99, every E and O form, and sequences that are no conversion.
const char* const kConversions[] = {
    "%a", "%A", "%b", "%B", "%c", "%C", "%d", "%D", "%e", "%F", "%g", "%G", "%h", "%H", "%I", "%j",
    "%m", "%M", "%n", "%p", "%r", "%R", "%S", "%t", "%T", "%u", "%U", "%V", "%w", "%W", "%x", "%X",
    "%y", "%Y", "%z", "%Z", "%%", "%Ec", "%EC", "%Ex", "%EX", "%Ey", "%EY", "%Od", "%Oe", "%OH", "%OI",
    "%Om", "%OM", "%OS", "%Ou", "%OU", "%OV", "%Ow", "%OW", "%Oy", "%q", "%Ed", "%Oa", "%OY", "%EO", "%E", "%"};

std::string all_conversions() {
  std::string f;
  for (const char* c : kConversions) {
    if (c[1] != 0 && std::strcmp(c, "%E") != 0) f += std::string(c) + "|";
  }
  return f;
}

std::string bn_format(const char* f, const bn_tm& t) {
  char out[1024];
  size_t n = bn_strftime(out, sizeof out, f, &t);
  return std::string(out, n);
}
// glibc prints the century of the years 0 to 999 in one digit, where C asks for two (00-09):
// its own digit, with the zero C asks for before it.
std::string with_two_digit_century(const char* f, const bn_tm& t) {
  std::string out;
  bool short_century = t.tm_year + 1900 >= 0 && t.tm_year + 1900 <= 999;
  for (const char* p = f; *p != 0; p++) {
    if (*p == '%' && p[1] == '%') {
      out += *p++;
    } else if (*p == '%' && short_century && (p[1] == 'C' || (p[1] == 'E' && p[2] == 'C'))) {
      out += '0';
    }
    out += *p;
  }
  return out;
}
std::string libc_format(const char* f, const bn_tm& t) {
  tm lt = to_libc(t);
  char out[1024];
  size_t n = strftime(out, sizeof out, with_two_digit_century(f, t).c_str(), &lt);
  return std::string(out, n);
}

// Times from year 1 to year 9999; every fourth one in the week around a new year, where the
// ISO week and the week counts turn.
int64_t random_time(std::mt19937_64& rng, int i) {
  const int64_t kFirst = -62135596800;  // 0001-01-01 00:00:00
  const int64_t kLast = 253402300799;   // 9999-12-31 23:59:59
  int64_t t = kFirst + static_cast<int64_t>(rng() % static_cast<uint64_t>(kLast - kFirst + 1));
  if (i % 4 == 0) {
    bn_tm parts;
    bn_gmtime_r(&t, &parts);
    parts.tm_mon = 0;
    parts.tm_mday = static_cast<int>(rng() % 11) - 4;  // 27 December to 7 January
    if (parts.tm_year == -1899) parts.tm_mday = 1 + static_cast<int>(rng() % 7);
    t = bn_mktime(&parts);
  }
  return t;
}

TEST_F(CrtTime, StrftimeMatchesTheCLibraryOnEveryConversion) {
  std::mt19937_64 rng(11);
  const std::string format = all_conversions();
  int differ = 0;
  for (int i = 0; i < 200000; i++) {
    int64_t t = random_time(rng, i);
    bn_tm parts;
    ASSERT_NE(bn_gmtime_r(&t, &parts), nullptr) << t;
    std::string mine = bn_format(format.c_str(), parts);
    std::string theirs = libc_format(format.c_str(), parts);
    if (mine != theirs && ++differ <= 5) ADD_FAILURE() << t << "\n" << mine << "\n" << theirs;
  }
  EXPECT_EQ(differ, 0);
}

TEST_F(CrtTime, StrftimeSequencesThatAreNoConversion) {
  int64_t t = 1704067200;
  bn_tm parts;
  bn_gmtime_r(&t, &parts);
  for (const char* f : {"%", "%E", "%O", "abc%", "%Ed%Oa%OY%EO%OE%q", "", "plain text", "%%%%%a%"}) {
    EXPECT_EQ(bn_format(f, parts), libc_format(f, parts)) << f;
  }
  EXPECT_EQ(bn_format("%c|%Z|%z", parts), "Mon Jan  1 00:00:00 2024|GMT|+0000");
  const std::pair<int, const char*> centuries[] = {{0, "00"}, {9, "00"}, {99, "00"}, {100, "01"}, {999, "09"},
                                                   {1000, "10"}, {2024, "20"}, {10000, "100"}, {-1, "-1"}};
  for (const auto& c : centuries) {
    parts.tm_year = c.first - 1900;
    EXPECT_EQ(bn_format("%C", parts), c.second) << c.first;
    EXPECT_EQ(bn_format("%EC", parts), c.second) << c.first;
  }
  // Widths and flags are GNU extensions, not read: the C library pads this year to 5 digits.
  EXPECT_EQ(bn_format("%5Y", parts), "%5Y");
}

TEST_F(CrtTime, StrftimeFieldsOutOfRangeAsTheCLibrary) {
  std::mt19937_64 rng(5);
  const std::string format = all_conversions();
  for (int i = 0; i < 20000; i++) {
    auto field = [&](int lo, int hi) { return lo + static_cast<int>(rng() % static_cast<uint64_t>(hi - lo + 1)); };
    bn_tm parts = {field(-70, 70), field(-70, 70), field(-30, 30), field(-40, 40), field(-14, 14),
                   field(-3000, 9000), field(0, 6), field(-10, 370), 0};
    EXPECT_EQ(bn_format(format.c_str(), parts), libc_format(format.c_str(), parts)) << fields(parts);
  }
}

TEST_F(CrtTime, StrftimeAnswersZeroWhenTheTerminatorDoesNotFit) {
  int64_t t = 951782400;  // 2000-02-29
  bn_tm parts;
  bn_gmtime_r(&t, &parts);
  char out[64];
  EXPECT_EQ(bn_strftime(out, 11, "%Y-%m-%d", &parts), 10u);
  EXPECT_STREQ(out, "2000-02-29");
  EXPECT_EQ(bn_strftime(out, 10, "%Y-%m-%d", &parts), 0u);
  EXPECT_EQ(bn_strftime(out, 0, "%Y", &parts), 0u);
  EXPECT_EQ(bn_strftime(out, 1, "", &parts), 0u);
  EXPECT_EQ(out[0], 0);
}

TEST_F(CrtTime, GmtimeMatchesTheCLibrary) {
  std::mt19937_64 rng(3);
  std::vector<int64_t> times = {0, -1, 86399, 86400, -86400, 951782400, 1704067200, -62135596800, 253402300799,
                                67767976233532799, 67767976233532800, -67768040609740800, -67768040609740801,
                                INT64_MAX, INT64_MIN};
  for (int i = 0; i < 300000; i++) {
    int shift = static_cast<int>(rng() % 58);
    times.push_back(static_cast<int64_t>(rng()) >> shift);
  }
  for (int64_t t : times) {
    bn_tm mine;
    tm theirs;
    time_t lt = static_cast<time_t>(t);
    bn_errno = 0;
    errno = 0;
    bn_tm* a = bn_gmtime_r(&t, &mine);
    tm* b = gmtime_r(&lt, &theirs);
    ASSERT_EQ(a == nullptr, b == nullptr) << t;
    if (a == nullptr) {
      EXPECT_EQ(bn_errno, BN_EOVERFLOW);
      EXPECT_EQ(errno, EOVERFLOW);
      continue;
    }
    ASSERT_EQ(fields(mine), fields(theirs)) << t;
    bn_tm local;
    ASSERT_NE(bn_localtime_r(&t, &local), nullptr);
    ASSERT_EQ(fields(local), fields(mine)) << "local time is UTC";
    bn_tm copy = mine;
    ASSERT_EQ(bn_mktime(&copy), t) << "round trip";
    ASSERT_EQ(fields(copy), fields(mine));
  }
  EXPECT_EQ(bn_gmtime(&times[6]), bn_localtime(&times[6])) << "one static record";
}

TEST_F(CrtTime, MktimeNormalisesAsTheCLibrary) {
  std::mt19937_64 rng(7);
  auto field = [&](int lo, int hi) {
    return static_cast<int>(lo + static_cast<int64_t>(rng() % static_cast<uint64_t>(int64_t(hi) - lo + 1)));
  };
  for (int i = 0; i < 300000; i++) {
    bn_tm mine = {field(-1000000, 1000000), field(-100000, 100000), field(-10000, 10000), field(-5000, 5000),
                  field(-500, 500), field(-1899, 8099), field(-10, 10), field(-1000, 1000), field(-1, 0)};
    if (i % 10 == 0) {  // whole range of every field
      mine = {field(INT_MIN, INT_MAX), field(INT_MIN, INT_MAX), field(INT_MIN, INT_MAX), field(INT_MIN, INT_MAX),
              field(INT_MIN, INT_MAX), field(-1000000, 1000000), 0, 0, 0};
    }
    tm theirs = to_libc(mine);
    const bn_tm before = mine;
    bn_errno = 0;
    int64_t a = bn_mktime(&mine);
    int64_t b = mktime(&theirs);
    ASSERT_EQ(a, b) << fields(before);
    if (a == -1 && bn_errno == BN_EOVERFLOW) {
      EXPECT_EQ(fields(mine), fields(before)) << "left unchanged";
      continue;
    }
    ASSERT_EQ(fields(mine), fields(theirs)) << fields(before);
  }
}

TEST_F(CrtTime, MktimeRefusesYearsBeyondTheRecord) {
  bn_tm far = {0, 0, 0, 1, INT_MAX, INT_MAX, 0, 0, 0};
  bn_errno = 0;
  EXPECT_EQ(bn_mktime(&far), -1);
  EXPECT_EQ(bn_errno, BN_EOVERFLOW);
  EXPECT_EQ(far.tm_mon, INT_MAX);
  bn_tm before_epoch = {59, 59, 23, 31, 11, 69, 0, 0, 0};  // -1 is also a time
  EXPECT_EQ(bn_mktime(&before_epoch), -1);
  EXPECT_EQ(before_epoch.tm_wday, 3);
  EXPECT_EQ(before_epoch.tm_yday, 364);
}

TEST_F(CrtTime, FixedClock) {
  bn_clock_t first = bn_clock();
  EXPECT_EQ(bn_clock(), first + 1);
  EXPECT_EQ(bn_clock(), first + 2);
  EXPECT_EQ(BN_CLOCKS_PER_SEC, CLOCKS_PER_SEC);
  bn_time_t t = 0;
  EXPECT_EQ(bn_time(&t), 1704067200);
  EXPECT_EQ(t, 1704067200);
  EXPECT_EQ(bn_time(nullptr), 1704067200);
  EXPECT_EQ(bn_format("%F %T", *bn_gmtime(&t)), "2024-01-01 00:00:00");
  EXPECT_STREQ(bn_asctime(bn_gmtime(&t)), "Mon Jan  1 00:00:00 2024\n");
  EXPECT_STREQ(bn_ctime(&t), ctime(&t));
}

TEST_F(CrtTime, DifftimeAsTheCLibrary) {
  const int64_t cases[][2] = {{10, 3}, {3, 10}, {0, 0}, {INT64_MAX, INT64_MIN}, {INT64_MIN, INT64_MAX},
                              {INT64_MAX, -1}, {(int64_t(1) << 53) + 1, 0}, {-(int64_t(1) << 60) - 1, 7}};
  for (const auto& c : cases) EXPECT_EQ(bn_difftime(c[0], c[1]), difftime(c[0], c[1])) << c[0] << " " << c[1];
}

}  // namespace
