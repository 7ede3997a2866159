// Ending the program, the environment a boot machine has, signals and assert.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <string>

#include "crt/assert.h"
#include "crt/errno.h"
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

TEST(CrtExitDeathTest, HandlersLastFirstThenPendingOutputThenStatus) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        std::fflush(stdout);
        dup2(2, 1);  // the console's echo goes to stdout: make it part of what is matched
        bnhost::SimHost::instance().reset();
        bnhost::SimHost::instance().install();
        bnhost::SimHost::instance().set_echo(true);
        bn_atexit(handler_1);
        bn_atexit(handler_2);
        bn_atexit(handler_3);
        bn_exit(3);
      },
      ::testing::ExitedWithCode(3), "^3241bye\n$");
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
        std::fflush(stdout);
        dup2(2, 1);
        bnhost::SimHost::instance().reset();
        bnhost::SimHost::instance().install();
        bnhost::SimHost::instance().set_echo(true);
        bn_lua_write("partial", 7);
        bn_assert_fail("x > 0", "host.c", 12);
      },
      ::testing::ExitedWithCode(134), "^partial\nassertion failed: x > 0 \\(host.c:12\\)\nsystem halted\n$");
}

}  // namespace
