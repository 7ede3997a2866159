// setjmp and longjmp as Lua's error handling uses them: a protected call arms a jump buffer,
// errors raised deep inside jump back to it, and the caller's registers and stack survive.
#include <cstdint>

#include <gtest/gtest.h>

#include "crt/setjmp.h"

namespace {

bn_jmp_buf gEnv;

__attribute__((noinline)) int deep(int n, volatile int* touched) {
  volatile int frame = n;  // a scalar: an array would leave sanitizer red zones behind the jump
  *touched = *touched + 1;
  if (n == 0) bn_longjmp(gEnv, 0);  // 0 arrives as 1
  return deep(n - 1, touched) + frame;
}

TEST(CrtSetjmp, ReturnsTwiceAndRestores) {
  static bn_jmp_buf env;
  volatile int passes = 0;
  int r = bn_setjmp(env);
  passes = passes + 1;
  if (r == 0) bn_longjmp(env, 7);
  EXPECT_EQ(r, 7);
  EXPECT_EQ(passes, 2);
}

TEST(CrtSetjmp, LongjmpOutOfDeepRecursionGivesOneForZero) {
  for (int depth : {0, 1, 10, 10000}) {
    volatile int touched = 0;
    int r = bn_setjmp(gEnv);
    if (r == 0) {
      deep(depth, &touched);
      FAIL() << "deep returned";
    }
    EXPECT_EQ(r, 1) << depth;
    EXPECT_EQ(touched, depth + 1);
  }
}

// As Lua's protected calls nest: each level arms its own buffer, and an error goes to the
// innermost one, whose caller re-raises it to the next.
int gLevelsUnwound = 0;
bn_jmp_buf* gCurrent = nullptr;

__attribute__((noinline)) void raise_error(int code) { bn_longjmp(*gCurrent, code); }

__attribute__((noinline)) int protected_call(int levels, int code) {
  bn_jmp_buf env;
  bn_jmp_buf* previous = gCurrent;
  gCurrent = &env;
  volatile int local = levels * 100;  // must read back after the jump
  int status = bn_setjmp(env);
  if (status == 0) {
    if (levels == 0) raise_error(code);
    protected_call(levels - 1, code + 1);
  }
  gCurrent = previous;
  EXPECT_EQ(local, levels * 100);
  gLevelsUnwound++;
  if (previous != nullptr) bn_longjmp(*previous, status);
  return status;
}

TEST(CrtSetjmp, NestedProtectedCalls) {
  gLevelsUnwound = 0;
  gCurrent = nullptr;
  EXPECT_EQ(protected_call(5, 40), 45);
  EXPECT_EQ(gLevelsUnwound, 6);
}

TEST(CrtSetjmp, ReArmedInALoop) {
  static bn_jmp_buf env;
  volatile int sum = 0;
  for (volatile int i = 1; i <= 1000; i = i + 1) {
    int r = bn_setjmp(env);
    if (r == 0) bn_longjmp(env, i);
    sum = sum + r;
  }
  EXPECT_EQ(sum, 1000 * 1001 / 2);
}

// The callee-saved registers (rbx, rbp, r12 to r15) hold known values when setjmp is called;
// a function that clobbers every one of them and moves the stack pointer jumps back; the values
// must be there again. seen[0..5] the registers after the jump, seen[6] the stack pointer then,
// seen[7] the stack pointer before setjmp was called.
extern "C" int bn_test_setjmp_keeps_registers(bn_jmp_buf env, uint64_t* seen);
extern "C" [[noreturn]] void bn_test_clobber_and_jump(bn_jmp_buf env);

__asm__(R"(
  .text
  .globl bn_test_clobber_and_jump
bn_test_clobber_and_jump:
  movabsq $0xdeaddeaddeaddead, %rbx
  movq %rbx, %rbp
  movq %rbx, %r12
  movq %rbx, %r13
  movq %rbx, %r14
  movq %rbx, %r15
  subq $4096, %rsp
  movl $5, %esi
  call bn_longjmp

  .globl bn_test_setjmp_keeps_registers
bn_test_setjmp_keeps_registers:
  pushq %rbx
  pushq %rbp
  pushq %r12
  pushq %r13
  pushq %r14
  pushq %r15
  pushq %rsi
  pushq %rdi
  movabsq $0x1111111111111111, %rbx
  movabsq $0x2222222222222222, %rbp
  movabsq $0x1212121212121212, %r12
  movabsq $0x1313131313131313, %r13
  movabsq $0x1414141414141414, %r14
  movabsq $0x1515151515151515, %r15
  movq %rsp, 56(%rsi)
  call bn_setjmp
  testl %eax, %eax
  jnz 1f
  movq (%rsp), %rdi
  call bn_test_clobber_and_jump
1:
  movq 8(%rsp), %rsi
  movq %rbx, 0(%rsi)
  movq %rbp, 8(%rsi)
  movq %r12, 16(%rsi)
  movq %r13, 24(%rsi)
  movq %r14, 32(%rsi)
  movq %r15, 40(%rsi)
  movq %rsp, 48(%rsi)
  popq %rdi
  popq %rsi
  popq %r15
  popq %r14
  popq %r13
  popq %r12
  popq %rbp
  popq %rbx
  ret
)");

TEST(CrtSetjmp, CalleeSavedRegistersSurviveTheJump) {
  static bn_jmp_buf env;
  uint64_t seen[8] = {};
  EXPECT_EQ(bn_test_setjmp_keeps_registers(env, seen), 5);
  EXPECT_EQ(seen[0], 0x1111111111111111u);
  EXPECT_EQ(seen[1], 0x2222222222222222u);
  EXPECT_EQ(seen[2], 0x1212121212121212u);
  EXPECT_EQ(seen[3], 0x1313131313131313u);
  EXPECT_EQ(seen[4], 0x1414141414141414u);
  EXPECT_EQ(seen[5], 0x1515151515151515u);
  EXPECT_EQ(seen[6], seen[7]) << "the stack pointer setjmp's caller had, after the clobber moved it";
}

}  // namespace
