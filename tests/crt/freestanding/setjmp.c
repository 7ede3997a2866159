#include <setjmp.h>

static jmp_buf env;

static int fail(int depth) {
  if (depth < 0) return 0;
  if (depth == 0) longjmp(env, 2);
  return fail(depth - 1) + 1;
}

int freestanding_main(void) {
  volatile int tries = 0;
  if (setjmp(env) == 0) fail(10);
  tries = tries + 1;
  if (_setjmp(env) == 0) _longjmp(env, 0);
  return tries;
}
