// The exception layer without a throw (a throw here would walk frames whose personality is the
// build machine's): exception objects from the heap and, when it has none, the emergency pool;
// the caught-exception stack and its handler counts; exit-time destructors.
#include <cstdint>
#include <cstdio>
#include <typeinfo>
#include <vector>

#include <gtest/gtest.h>

#include "crt/cxx/cxxabi.h"
#include "crt/cxx/exception_header.h"
#include "tests/support/test_support.h"

namespace {

using bn::cxx::ExceptionHeader;

class CxxException : public bntest::HostTest {};

TEST_F(CxxException, ObjectsComeFromTheHeapAlignedAndGoBack) {
  uint64_t before = host().stats().live_bytes;
  for (size_t size : {size_t{0}, size_t{1}, size_t{8}, size_t{100}, size_t{5000}}) {
    void* p = bn_cxa_allocate_exception(size);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u) << size;
    EXPECT_GT(host().stats().live_bytes, before + size);
    __builtin_memset(p, 0xab, size);
    bn_cxa_free_exception(p);
    EXPECT_EQ(host().stats().live_bytes, before) << size;
  }
}

TEST_F(CxxException, PoolServesWhenTheHeapHasNothing) {
  host().set_budget(1);  // every request refused
  std::vector<void*> taken;
  for (int i = 0; i < 16; i++) {
    void* p = bn_cxa_allocate_exception(64);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
    __builtin_memset(p, i, 64);
    taken.push_back(p);
  }
  EXPECT_EQ(host().stats().live_bytes, 0u);
  for (void* p : taken) bn_cxa_free_exception(p);
  // The slots are back: as many again.
  for (int i = 0; i < 16; i++) taken[static_cast<size_t>(i)] = bn_cxa_allocate_exception(300);
  for (void* p : taken) bn_cxa_free_exception(p);
}

TEST_F(CxxException, NoRoomAnywhereTerminates) {
  host().set_budget(1);
  EXPECT_DEATH(
      {
        for (int i = 0; i < 17; i++) bn_cxa_allocate_exception(64);
      },
      "system halted");
  EXPECT_DEATH(bn_cxa_allocate_exception(1000), "system halted");  // larger than a pool slot
}

int gDestroyed = 0;
void count_destruction(void*) { gDestroyed++; }

// An exception as a throw leaves it for its handler: header filled, adjusted object set.
BnUnwindException* thrown(int value) {
  int* object = static_cast<int*>(bn_cxa_allocate_exception(sizeof(int)));
  *object = value;
  ExceptionHeader* h = bn::cxx::header_of_object(object);
  h->type = reinterpret_cast<const bn::cxx::TypeDescriptor*>(&typeid(int));
  h->destructor = count_destruction;
  h->adjusted = object;
  h->unwind.exception_class = bn::cxx::kCxxExceptionClass;
  return &h->unwind;
}

TEST_F(CxxException, CaughtExceptionsNestAndEachIsDestroyedOnce) {
  gDestroyed = 0;
  uint64_t before = host().stats().live_bytes;
  BnUnwindException* outer = thrown(1);
  BnUnwindException* inner = thrown(2);
  EXPECT_EQ(*static_cast<int*>(bn_cxa_begin_catch(outer)), 1);
  EXPECT_EQ(bn_cxa_current_exception_type(), &typeid(int));
  EXPECT_EQ(*static_cast<int*>(bn_cxa_get_exception_ptr(inner)), 2);
  EXPECT_EQ(*static_cast<int*>(bn_cxa_begin_catch(inner)), 2);  // a throw inside the handler
  bn_cxa_end_catch();
  EXPECT_EQ(gDestroyed, 1);  // the inner one
  // The outer one caught again by a handler nested in its first (as after a rethrow caught
  // inside): two handlers, destroyed when the last ends.
  bn_cxa_begin_catch(outer);
  bn_cxa_end_catch();
  EXPECT_EQ(gDestroyed, 1);
  bn_cxa_end_catch();
  EXPECT_EQ(gDestroyed, 2);
  EXPECT_EQ(bn_cxa_current_exception_type(), nullptr);
  EXPECT_EQ(host().stats().live_bytes, before);
  bn_cxa_end_catch();  // nothing caught: nothing happens
}

TEST_F(CxxException, RethrownExceptionOutlivesItsFirstHandler) {
  gDestroyed = 0;
  BnUnwindException* e = thrown(3);
  bn_cxa_begin_catch(e);
  ExceptionHeader* h = bn::cxx::header_of_unwind(e);
  h->handler_count = -h->handler_count;  // what a rethrow marks before it unwinds
  bn_cxa_end_catch();                     // the first handler ends by the rethrow
  EXPECT_EQ(gDestroyed, 0);
  EXPECT_EQ(bn_cxa_current_exception_type(), nullptr);
  bn_cxa_begin_catch(e);  // caught further out
  EXPECT_EQ(h->handler_count, 1);
  bn_cxa_end_catch();
  EXPECT_EQ(gDestroyed, 1);
}

TEST_F(CxxException, TerminateCallsTheHandlerThenHalts) {
  EXPECT_EQ(bn_get_terminate(), nullptr);
  EXPECT_DEATH(
      {
        bn_set_terminate([] { fputs("terminate handler ran\n", stderr); });
        bn_terminate();
      },
      "terminate handler ran(.|\n)*system halted");
  EXPECT_EQ(bn_set_terminate(nullptr), nullptr);  // the death test's handler was its own
}

// Exit-time destructors: more than any fixed table held, newest first; one registered while
// they run runs next; a module's own only; a registration the heap cannot hold is refused.
std::vector<intptr_t> gRan;
void record(void* argument) { gRan.push_back(reinterpret_cast<intptr_t>(argument)); }
void record_and_register(void* argument) {
  record(argument);
  bn_cxa_atexit(record, reinterpret_cast<void*>(intptr_t{-1}), nullptr);
}

class CxxExit : public bntest::HostTest {};

TEST_F(CxxExit, DestructorsRunNewestFirstWithoutALimit) {
  gRan.clear();
  const int kCount = 1000;
  for (intptr_t i = 0; i < kCount; i++) ASSERT_EQ(bn_cxa_atexit(record, reinterpret_cast<void*>(i), nullptr), 0);
  bn_cxa_finalize(nullptr);
  ASSERT_EQ(gRan.size(), static_cast<size_t>(kCount));
  for (int i = 0; i < kCount; i++) EXPECT_EQ(gRan[static_cast<size_t>(i)], kCount - 1 - i);
  EXPECT_EQ(host().stats().live_bytes, 0u);  // the blocks went back
  gRan.clear();
  bn_cxa_finalize(nullptr);
  EXPECT_TRUE(gRan.empty());
}

TEST_F(CxxExit, RegisteredWhileRunningRunsNextAndModulesApart) {
  gRan.clear();
  int module_a, module_b;
  bn_cxa_atexit(record, reinterpret_cast<void*>(intptr_t{1}), &module_a);
  bn_cxa_atexit(record, reinterpret_cast<void*>(intptr_t{2}), &module_b);
  bn_cxa_atexit(record_and_register, reinterpret_cast<void*>(intptr_t{3}), &module_a);
  bn_cxa_finalize(&module_a);
  EXPECT_EQ(gRan, (std::vector<intptr_t>{3, 1}));
  bn_cxa_finalize(nullptr);
  EXPECT_EQ(gRan, (std::vector<intptr_t>{3, 1, -1, 2}));
}

TEST_F(CxxExit, RegistrationTheHeapCannotHoldIsRefused) {
  gRan.clear();
  host().set_budget(1);
  int accepted = 0;
  while (bn_cxa_atexit(record, reinterpret_cast<void*>(intptr_t{accepted}), nullptr) == 0 && accepted < 100) accepted++;
  EXPECT_GE(accepted, 1);
  EXPECT_LT(accepted, 100);  // refused, not dropped: the caller saw -1
  bn_cxa_finalize(nullptr);
  EXPECT_EQ(gRan.size(), static_cast<size_t>(accepted));
  EXPECT_EQ(bn_cxa_atexit(nullptr, nullptr, nullptr), -1);
}

}  // namespace
