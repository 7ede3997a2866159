#include <cstring>
#include <string>
#include <vector>

#include "crt/alloc.h"
#include "crt/format.h"
#include "crt/string.h"
#include "tests/support/test_support.h"

namespace {

using CrtTest = bntest::HostTest;

TEST(CrtMemory, CopyMoveSetCompare) {
  std::vector<uint8_t> a(1000), b(1000);
  // Since 7 is odd, the bytes take all 256 values before repeating, so data copied from a wrong
  // nearby offset shows up.
  for (size_t i = 0; i < a.size(); i++) a[i] = static_cast<uint8_t>(i * 7);
  // Sizes on either side of 8 and 64 bytes, plus none at all. The largest is 999 so that b[n]
  // below is still inside the buffer.
  for (size_t n : {0u, 1u, 7u, 8u, 9u, 63u, 64u, 999u}) {
    std::fill(b.begin(), b.end(), 0);
    EXPECT_EQ(bn_memcpy(b.data(), a.data(), n), b.data());
    EXPECT_EQ(std::memcmp(a.data(), b.data(), n), 0);
    EXPECT_EQ(bn_memcmp(a.data(), b.data(), n), 0);
    std::fill(b.begin(), b.end(), 0);
    EXPECT_EQ(bn_copy_forward(b.data(), a.data(), n), b.data());
    EXPECT_EQ(std::memcmp(a.data(), b.data(), n), 0);
    // The byte just past the copy must keep the zero it was filled with.
    EXPECT_EQ(b[n], 0);
  }
  // Overlapping moves in both directions, against a plain reference.
  for (size_t shift : {1u, 3u, 8u, 17u}) {
    for (int dir = 0; dir < 2; dir++) {
      std::vector<uint8_t> x = a, ref = a;
      // With dir 1 the destination lies above the source, so copying forward would overwrite bytes
      // not yet read. With dir 0 it lies below, and the danger is reversed.
      uint8_t* dst = dir ? x.data() + shift : x.data();
      uint8_t* src = dir ? x.data() : x.data() + shift;
      std::vector<uint8_t> y = a;
      bn_memmove(dst, src, 500);
      bn_move_bytes(dir ? y.data() + shift : y.data(), dir ? y.data() : y.data() + shift, 500);
      std::memmove(dir ? ref.data() + shift : ref.data(), dir ? ref.data() : ref.data() + shift, 500);
      EXPECT_EQ(x, ref) << shift << " " << dir;
      EXPECT_EQ(y, ref) << shift << " " << dir;
    }
  }
  std::vector<uint8_t> s(33, 1);
  bn_memset(s.data() + 1, 0xAB, 31);
  EXPECT_EQ(s[0], 1);
  EXPECT_EQ(s[1], 0xAB);
  EXPECT_EQ(s[31], 0xAB);
  EXPECT_EQ(s[32], 1);
  // Starts one byte later than the memset but ends at the same place, so s[1] keeps 0xAB while
  // s[31] changes. That pins both ends of the fill.
  bn_fill_bytes(s.data() + 2, 0x5A, 30);
  EXPECT_EQ(s[1], 0xAB);
  EXPECT_EQ(s[2], 0x5A);
  EXPECT_EQ(s[31], 0x5A);
  EXPECT_EQ(s[32], 1);
  const uint8_t p[] = {1, 2, 3}, q[] = {1, 2, 4};
  // The sign alone is checked, as memcmp promises no particular magnitude.
  EXPECT_LT(bn_memcmp(p, q, 3), 0);
  EXPECT_GT(bn_memcmp(q, p, 3), 0);
  EXPECT_EQ(bn_memchr(p, 3, 3), p + 2);
  EXPECT_EQ(bn_memchr(p, 9, 3), nullptr);
}

// Formats into a fixed buffer, so expected texts must stay under 128 characters. Arguments pass
// through the variadic list unconverted and must match their conversions exactly, hence the
// suffixes and casts at the calls.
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
  // The return value is the length the whole text would need without its terminator. Five bytes
  // hold four characters and the NUL.
  EXPECT_EQ(bn_snprintf(buf, sizeof buf, "%s", "abcdefgh"), 8);
  EXPECT_STREQ(buf, "abcd");
  // A null buffer of size 0 is the way to measure a text before allocating for it.
  EXPECT_EQ(bn_snprintf(nullptr, 0, "%d", 12345), 5);
}

TEST_F(CrtTest, OperatorNewZeroAsksForOneByte) {
  host().set_budget(0);
  uint64_t calls = host().stats().allocate_calls;
  void* p = bn_operator_new(0);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(host().stats().allocate_calls, calls + 1);
  // The host saw a request for one byte, so the zero was raised before the call.
  EXPECT_EQ(host().stats().largest_request, 1u);
  bn_operator_delete(p);
  bn_operator_delete(nullptr);
}

TEST_F(CrtTest, MallocPassesThroughAndReportsRefusal) {
  uint64_t live = host().stats().live_bytes;
  void* p = bn_malloc(100);
  ASSERT_NE(p, nullptr);
  // The count grows by exactly the size asked for, so bn_malloc adds no header of its own.
  EXPECT_EQ(host().stats().live_bytes, live + 100);
  p = bn_realloc(p, 300);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(host().stats().live_bytes, live + 300);
  host().fail_call(bnhost::Service::Reallocate, 1);
  EXPECT_EQ(bn_realloc(p, 1000), nullptr);  // refused: the old block stays valid
  bn_free(p);
  EXPECT_EQ(host().stats().live_bytes, live);
  // Leaves room for ten more bytes, so a request for eleven is just over the limit.
  host().set_budget(live + 10);
  EXPECT_EQ(bn_malloc(11), nullptr);
  // 2^62 * 8 is 2^65, which wraps to 0 in 64 bits. An unchecked product would turn this into a
  // request for nothing.
  EXPECT_EQ(bn_calloc(static_cast<size_t>(1) << 62, 8), nullptr);
}

TEST(CrtNoHost, MallocWithoutHostIsNull) {
  bn_host_install(nullptr, nullptr, nullptr);
  EXPECT_EQ(bn_malloc(16), nullptr);
  EXPECT_EQ(bn_realloc(nullptr, 16), nullptr);
  bn_free(nullptr);
}

TEST(CrtDeathTest, RefusedOperatorNewHalts) {
  // The threadsafe style starts the test binary afresh for the child instead of continuing from a
  // bare fork.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The host is set up inside the statement because that part runs in the child. Both the exit
  // code 134 and the message on stderr must match.
  EXPECT_EXIT(
      {
        bnhost::SimHost::instance().reset();
        bnhost::SimHost::instance().install();
        bnhost::SimHost::instance().fail_call(bnhost::Service::Allocate, 1);
        bn_operator_new(10);
      },
      ::testing::ExitedWithCode(134), "system halted");
}

TEST(CrtDeathTest, NewWithoutHostHalts) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        bn_host_install(nullptr, nullptr, nullptr);
        bn_operator_new(1);
      },
      ::testing::ExitedWithCode(134), "system halted");
}

}  // namespace
