// The unwinder stepping this program's own frames (its .eh_frame, found through the program
// headers and searched through .eh_frame_hdr), compared frame by frame with the build
// machine's _Unwind_Backtrace from the same place.
#include <unwind.h>

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "crt/cxx/cxxabi.h"

namespace {

struct Trace {
  std::vector<uint64_t> ips;
  std::vector<uint64_t> cfas;
};

_Unwind_Reason_Code system_frame(_Unwind_Context* c, void* argument) {
  Trace* t = static_cast<Trace*>(argument);
  t->ips.push_back(_Unwind_GetIP(c));
  t->cfas.push_back(_Unwind_GetCFA(c));
  return _URC_NO_REASON;
}

BnUnwindReason our_frame(BnUnwindContext* c, void* argument) {
  Trace* t = static_cast<Trace*>(argument);
  t->ips.push_back(bn_unwind_get_ip(c));
  t->cfas.push_back(bn_unwind_get_cfa(c));
  return BN_URC_NO_REASON;
}

struct Both {
  Trace system, ours;
};

// Different shapes of frame: with and without a frame pointer, a realigned stack (its CFA is
// an expression), a large frame, recursion.
__attribute__((noinline)) void take_traces(Both* b) {
  _Unwind_Backtrace(system_frame, &b->system);
  bn_unwind_backtrace(our_frame, &b->ours);
  __asm__ volatile("" ::: "memory");
}

__attribute__((noinline)) void realigned(Both* b, int n) {
  alignas(64) volatile char buffer[64];
  buffer[0] = static_cast<char>(n);
  take_traces(b);
  __asm__ volatile("" ::"r"(&buffer[0]) : "memory");
}

__attribute__((noinline, optimize("omit-frame-pointer"))) void large(Both* b, int n) {
  volatile char buffer[9000];
  buffer[n] = 1;
  realigned(b, buffer[n]);
  __asm__ volatile("" ::"r"(&buffer[0]) : "memory");
}

__attribute__((noinline, optimize("no-omit-frame-pointer"))) void framed(Both* b, int n) {
  if (n > 0) framed(b, n - 1);
  else large(b, 3);
  __asm__ volatile("" ::: "memory");
}

TEST(CxxBacktrace, StepsTheSameFramesAsTheBuildMachine) {
  Both b;
  framed(&b, 4);
  // The first frame of each is take_traces, at two different calls; from its caller on the
  // frames are the same. Ours stops where this program's own tables end (the C library's
  // frames below main are not in them).
  ASSERT_GE(b.ours.ips.size(), 9u);
  size_t start = 0;
  while (start < b.system.ips.size() && b.system.ips[start] != b.ours.ips[1]) start++;
  ASSERT_LT(start, b.system.ips.size()) << "our second frame is not on the build machine's trace";
  EXPECT_EQ(b.ours.cfas[0], b.system.cfas[start - 1]);
  for (size_t i = 1; i < b.ours.ips.size(); i++) {
    ASSERT_LT(start + i - 1, b.system.ips.size());
    EXPECT_EQ(b.ours.ips[i], b.system.ips[start + i - 1]) << "frame " << i;
    EXPECT_EQ(b.ours.cfas[i], b.system.cfas[start + i - 1]) << "frame " << i;
  }
}

BnUnwindReason stop_after_two(BnUnwindContext*, void* argument) {
  int* n = static_cast<int*>(argument);
  return ++*n == 2 ? BN_URC_NORMAL_STOP : BN_URC_NO_REASON;
}

TEST(CxxBacktrace, TraceFunctionStopsTheWalk) {
  int n = 0;
  EXPECT_EQ(bn_unwind_backtrace(stop_after_two, &n), BN_URC_FATAL_PHASE1_ERROR);
  EXPECT_EQ(n, 2);
}

}  // namespace
