// Ending the program, the environment a boot machine has, signals and assert.
#include <unistd.h>

#include <csignal>
#include <cstdio>

#include "crt/assert.h"
#include "crt/errno.h"
#include "crt/signal.h"
#include "crt/stdlib.h"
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
