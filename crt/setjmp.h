// Non-local jumps for x86_64 (System V): the callee-saved registers, the stack pointer and the
// return address.
#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef uint64_t bn_jmp_buf[8];

int bn_setjmp(bn_jmp_buf env) __attribute__((returns_twice));
[[noreturn]] void bn_longjmp(bn_jmp_buf env, int value);

#ifdef __cplusplus
}
#endif
