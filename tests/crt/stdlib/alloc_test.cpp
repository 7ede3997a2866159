// malloc, realloc and calloc as the simulated host answers them, and operator new, which
// halts when refused or when there is no host.
#include "crt/alloc.h"
#include "tests/support/test_support.h"

namespace {

using CrtTest = bntest::HostTest;

TEST_F(CrtTest, OperatorNewZeroAsksForOneByte) {
  host().set_budget(0);
  uint64_t calls = host().stats().allocate_calls;
  void* p = bn_operator_new(0);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(host().stats().allocate_calls, calls + 1);
  EXPECT_EQ(host().stats().largest_request, 1u);
  bn_operator_delete(p);
  bn_operator_delete(nullptr);
}

TEST_F(CrtTest, MallocPassesThroughAndReportsRefusal) {
  uint64_t live = host().stats().live_bytes;
  void* p = bn_malloc(100);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(host().stats().live_bytes, live + 100);
  p = bn_realloc(p, 300);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(host().stats().live_bytes, live + 300);
  host().fail_call(bnhost::Service::Reallocate, 1);
  EXPECT_EQ(bn_realloc(p, 1000), nullptr);  // refused: the old block stays valid
  bn_free(p);
  EXPECT_EQ(host().stats().live_bytes, live);
  host().set_budget(live + 10);
  EXPECT_EQ(bn_malloc(11), nullptr);
  EXPECT_EQ(bn_calloc(static_cast<size_t>(1) << 62, 8), nullptr);
}

TEST(CrtNoHost, MallocWithoutHostIsNull) {
  bn_host_install(nullptr, nullptr, nullptr);
  EXPECT_EQ(bn_malloc(16), nullptr);
  EXPECT_EQ(bn_realloc(nullptr, 16), nullptr);
  bn_free(nullptr);
}

TEST(CrtDeathTest, RefusedOperatorNewHalts) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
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
