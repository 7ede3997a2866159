// snprintf's conversions, its truncation and the full length it reports.
#include <cstdarg>
#include <string>

#include "crt/format.h"
#include "tests/support/test_support.h"

namespace {

std::string fmt(const char* f, ...) {
  char buf[128];
  va_list ap;
  va_start(ap, f);
  bn_vsnprintf(buf, sizeof buf, f, ap);
  va_end(ap);
  return buf;
}

TEST(CrtFormat, Conversions) {
  EXPECT_EQ(fmt("%s|%d|%u|%x|%X|%c|%%", "str", -42, 42u, 0xbeefu, 0xbeefu, 'z'), "str|-42|42|beef|BEEF|z|%");
  EXPECT_EQ(fmt("[%5d][%-5d][%05d][%3s][%-3s|]", 42, 42, -42, "a", "a"), "[   42][42   ][-0042][  a][a  |]");
  EXPECT_EQ(fmt("%ld %lu %lld %zu", -5L, 5UL, -6LL, static_cast<size_t>(7)), "-5 5 -6 7");
  EXPECT_EQ(fmt("%.2s", "abcdef"), "ab");
  EXPECT_EQ(fmt("%*d", 4, 1), "   1");
  EXPECT_EQ(fmt("%d", -2147483647 - 1), "-2147483648");
  EXPECT_EQ(fmt("%s", static_cast<const char*>(nullptr)), "(null)");
  // Unknown conversions print as they stand, consuming nothing; %n takes its pointer.
  int count = 0;
  EXPECT_EQ(fmt("a%nb%qc%d", &count, 5), "ab%qc5");
  EXPECT_EQ(count, 1);
  EXPECT_EQ(fmt("trailing %"), "trailing %");
}

TEST(CrtFormat, TruncatesAndReportsFullLength) {
  char buf[5];
  EXPECT_EQ(bn_snprintf(buf, sizeof buf, "%s", "abcdefgh"), 8);
  EXPECT_STREQ(buf, "abcd");
  EXPECT_EQ(bn_snprintf(nullptr, 0, "%d", 12345), 5);
}

}  // namespace
