// Ending the program, the environment a boot machine has, signals and assert; integer
// division, the generator, aligned memory and the clock's timespec.
#include <inttypes.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <random>
#include <string>

#include "crt/alloc.h"
#include "crt/assert.h"
#include "crt/errno.h"
#include "crt/number.h"
#include "crt/time.h"
#include "crt/signal.h"
#include "crt/stdio.h"
#include "crt/stdlib.h"
#include "runtime/bnfs.h"
#include "runtime/console.h"
#include "tests/support/test_support.h"

namespace {

TEST(CrtEnvironment, NoVariablesAndNoCommandProcessor) {
  EXPECT_EQ(bn_getenv("PATH"), nullptr);
  EXPECT_EQ(bn_getenv(""), nullptr);
  // system(NULL) asks whether a command processor exists: there is none, so 0; a command
  // cannot be run, so -1.
  EXPECT_EQ(bn_system(nullptr), 0);
  EXPECT_EQ(bn_system("ls"), -1);
  EXPECT_EQ(bn_system(""), -1);
}

TEST(CrtSignal, SignalsAreNotSupported) {
  bn_errno = 0;
  EXPECT_EQ(bn_signal(BN_SIGINT, [](int) {}), BN_SIG_ERR);
  EXPECT_EQ(bn_errno, BN_EINVAL);
  EXPECT_NE(bn_raise(BN_SIGTERM), 0);
  const int numbers[][2] = {{BN_SIGINT, SIGINT},   {BN_SIGILL, SIGILL},   {BN_SIGABRT, SIGABRT},
                            {BN_SIGFPE, SIGFPE},   {BN_SIGSEGV, SIGSEGV}, {BN_SIGTERM, SIGTERM}};
  for (const auto& n : numbers) EXPECT_EQ(n[0], n[1]);
}

TEST(CrtAtexit, TableHoldsWhatCGuarantees) {
  EXPECT_NE(bn_atexit(nullptr), 0);
  // Fills the table in this process; bn_exit is never called here, so nothing runs.
  int registered = 0;
  while (bn_atexit([] {}) == 0) registered++;
  EXPECT_EQ(registered, BN_ATEXIT_MAX);
}

TEST(CrtDivide, QuotientAndRemainderAsTheCLibrary) {
  std::mt19937_64 rng(51);
  for (int i = 0; i < 100000; i++) {
    int64_t n = static_cast<int64_t>(rng()) >> (rng() % 64), d = static_cast<int64_t>(rng()) >> (rng() % 64);
    if (d == 0) d = 1;
    if (i % 8 == 0) d = (i / 8 % 2 ? -1 : 1) * static_cast<int64_t>(1 + rng() % 7);
    int ni = static_cast<int>(n), di = static_cast<int>(d) == 0 ? 3 : static_cast<int>(d);
    if (!(ni == INT32_MIN && di == -1)) {
      bn_div_t a = bn_div(ni, di);
      div_t b = div(ni, di);
      ASSERT_EQ(a.quot, b.quot) << ni << "/" << di;
      ASSERT_EQ(a.rem, b.rem) << ni << "/" << di;
    }
    if (!(n == INT64_MIN && d == -1)) {
      bn_ldiv_t a = bn_ldiv(n, d);
      ldiv_t b = ldiv(n, d);
      ASSERT_EQ(a.quot, b.quot) << n << "/" << d;
      ASSERT_EQ(a.rem, b.rem) << n << "/" << d;
      bn_lldiv_t c = bn_lldiv(n, d);
      lldiv_t e = lldiv(n, d);
      ASSERT_EQ(c.quot, e.quot);
      ASSERT_EQ(c.rem, e.rem);
      bn_imaxdiv_t f = bn_imaxdiv(n, d);
      imaxdiv_t g = imaxdiv(n, d);
      ASSERT_EQ(f.quot, g.quot);
      ASSERT_EQ(f.rem, g.rem);
    }
    if (n != INT64_MIN) ASSERT_EQ(bn_imaxabs(n), imaxabs(n));
  }
  // The one quotient that does not fit: the C library traps; this one wraps, remainder 0.
  bn_div_t w = bn_div(INT32_MIN, -1);
  EXPECT_EQ(w.quot, INT32_MIN);
  EXPECT_EQ(w.rem, 0);
  EXPECT_EQ(bn_imaxabs(INT64_MIN), INT64_MIN);
}

TEST(CrtStrtoimax, AsTheCLibrary) {
  const char* texts[] = {"0", "-1", "  +42xyz", "9223372036854775807", "9223372036854775808", "-9223372036854775809",
                         "18446744073709551615", "18446744073709551616", "0x7fffffffffffffff", "-0x10", "z", "", "077"};
  for (const char* t : texts) {
    for (int base : {0, 8, 10, 16, 36, 1}) {
      // For a bad base glibc leaves the end pointer alone (and the sanitizers' wrapper sets
      // its own): only the value and errno are compared there.
      const bool valid = base != 1;
      char *e1 = nullptr, *e2 = nullptr;
      bn_errno = 0;
      errno = 0;
      intmax_t a = bn_strtoimax(t, &e1, base), b = strtoimax(t, &e2, base);
      EXPECT_EQ(a, b) << t << " " << base;
      if (valid) EXPECT_EQ(e1 - t, e2 - t) << t << " " << base;
      EXPECT_EQ(bn_errno, errno) << t << " " << base;
      bn_errno = 0;
      errno = 0;
      uintmax_t c = bn_strtoumax(t, &e1, base), d = strtoumax(t, &e2, base);
      EXPECT_EQ(c, d) << t << " " << base;
      if (valid) EXPECT_EQ(e1 - t, e2 - t) << t << " " << base;
      EXPECT_EQ(bn_errno, errno) << t << " " << base;
    }
  }
}

// C's example generator: its first outputs for seed 1 are those the standard's code gives.
TEST(CrtRand, TheExampleGeneratorOfC) {
  const int first[] = {16838, 5758, 10113, 17515, 31051, 5627, 23010, 7419, 16212, 4086};
  bn_srand(1);
  for (int v : first) EXPECT_EQ(bn_rand(), v);
  bn_srand(1);
  EXPECT_EQ(bn_rand(), first[0]) << "the same seed, the same sequence";
  bn_srand(12345);
  std::vector<int> a, b;
  for (int i = 0; i < 1000; i++) a.push_back(bn_rand());
  bn_srand(12345);
  for (int i = 0; i < 1000; i++) b.push_back(bn_rand());
  EXPECT_EQ(a, b);
  int low = BN_RAND_MAX, high = 0;
  for (int i = 0; i < 100000; i++) {
    int v = bn_rand();
    low = std::min(low, v);
    high = std::max(high, v);
  }
  EXPECT_EQ(low, 0);
  EXPECT_EQ(high, BN_RAND_MAX);
  EXPECT_EQ(BN_RAND_MAX, 32767);
}

using CrtAlignedAlloc = bntest::HostTest;

TEST_F(CrtAlignedAlloc, FundamentalAlignmentsFromTheHostOthersRefused) {
  uint64_t live = host().stats().live_bytes;
  for (size_t alignment : {1u, 2u, 4u, 8u, 16u}) {
    void* p = bn_aligned_alloc(alignment, 48);
    ASSERT_NE(p, nullptr) << alignment;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % alignment, 0u);
    EXPECT_EQ(host().stats().live_bytes, live + 48);
    bn_free(p);
  }
  for (size_t alignment : {0u, 3u, 24u, 32u, 4096u}) {
    bn_errno = 0;
    EXPECT_EQ(bn_aligned_alloc(alignment, 64), nullptr) << alignment;
    EXPECT_EQ(bn_errno, BN_EINVAL);
  }
  host().fail_call(bnhost::Service::Allocate, 1);
  EXPECT_EQ(bn_aligned_alloc(16, 64), nullptr);
  EXPECT_EQ(host().stats().live_bytes, live);
}

TEST(CrtTimespec, TheFixedMomentInUtc) {
  bn_timespec ts{-1, -1};
  EXPECT_EQ(bn_timespec_get(&ts, BN_TIME_UTC), BN_TIME_UTC);
  EXPECT_EQ(ts.tv_sec, bn_time(nullptr));
  EXPECT_EQ(ts.tv_nsec, 0);
  EXPECT_EQ(BN_TIME_UTC, TIME_UTC);
  bn_timespec untouched{5, 6};
  EXPECT_EQ(bn_timespec_get(&untouched, 0), 0);
  EXPECT_EQ(untouched.tv_sec, 5);
  EXPECT_EQ(untouched.tv_nsec, 6);
}

void say(const char* s) { (void)!write(2, s, 1); }
void handler_1() {
  say("1");
  bn_lua_write("bye", 3);  // left pending: exit sends it to the console
}
void handler_4() { say("4"); }
void handler_2() {
  say("2");
  bn_atexit(handler_4);  // registered while exiting: runs next
}
void handler_3() { say("3"); }

// In a death test's child: a fresh simulated host whose console echoes to stdout, and stdout
// sent to stderr, which the death test matches.
void echo_console_to_stderr() {
  std::fflush(stdout);
  dup2(2, 1);
  bnhost::SimHost::instance().reset();
  bnhost::SimHost::instance().install();
  bnhost::SimHost::instance().set_echo(true);
}

TEST(CrtExitDeathTest, HandlersLastFirstThenPendingOutputThenStatus) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        echo_console_to_stderr();
        bn_atexit(handler_1);
        bn_atexit(handler_2);
        bn_atexit(handler_3);
        bn_exit(3);
      },
      ::testing::ExitedWithCode(3), "^3241bye\n$");
}

TEST(CrtExitDeathTest, QuickExitRunsNoHandlerAndSendsNoPendingLine) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        echo_console_to_stderr();
        bn_atexit(handler_3);
        bn_lua_write("kept", 4);
        bn__Exit(5);
      },
      ::testing::ExitedWithCode(5), "^$");
}

// The store and remove services, saying on standard error what reaches the host.
int recording_store(const char* name, const void* bytes, uint32_t count) {
  std::string line = std::string("stored ") + name + ": " + std::string(static_cast<const char*>(bytes), count) + "\n";
  (void)!write(2, line.data(), line.size());
  return bnhost::SimHost::instance().do_store(name, bytes, count);
}
int recording_remove(const char* name) {
  std::string line = std::string("removed ") + name + "\n";
  (void)!write(2, line.data(), line.size());
  return bnhost::SimHost::instance().do_remove(name);
}

// As C's exit: after the handlers every open stream is flushed and closed, so a file written
// and never closed reaches the store, a "w" open empties its file, and a temporary file goes.
TEST(CrtExitDeathTest, OpenStreamsAreWrittenBackAndClosed) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        bnhost::SimHost& host = bnhost::SimHost::instance();
        host.reset();
        host.install();
        host.put_file("emptied.txt", {'o', 'l', 'd'});
        host.put_file("read.txt", {'r'});
        host.table().file_store = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&recording_store));
        host.table().file_remove = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&recording_remove));
        BNFSFile* kept = bnfs_fopen("kept.txt", "w");
        bnfs_fwrite("kept", 1, 4, kept);
        bnfs_fopen("emptied.txt", "w");
        bnfs_fopen("read.txt", "r");  // nothing to store
        bnfs_fopen("__bnfs_stdout", "w");
        BNFSFile* temporary = bn_tmpfile();
        bnfs_fwrite("t", 1, 1, temporary);
        bn_exit(0);
      },
      ::testing::ExitedWithCode(0),
      "^removed __bnfs_tmp[0-9]+\nstored emptied.txt: \nstored kept.txt: kept\n$");
}

TEST(CrtExitDeathTest, StatusZero) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(bn_exit(0), ::testing::ExitedWithCode(0), "");
}

TEST(CrtAssertDeathTest, WritesTheFailureToTheConsoleAndHalts) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        echo_console_to_stderr();
        bn_lua_write("partial", 7);
        bn_assert_fail("x > 0", "host.c", 12);
      },
      ::testing::ExitedWithCode(134), "^partial\nassertion failed: x > 0 \\(host.c:12\\)\nsystem halted\n$");
}

}  // namespace
