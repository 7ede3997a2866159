/* Non-local jumps (x86_64): the callee-saved registers, the stack pointer and the return
   address. */
#ifndef BN_LIBC_SETJMP_H
#define BN_LIBC_SETJMP_H
#include "_bn_cdefs.h"

typedef __UINT64_TYPE__ jmp_buf[8];

__BN_BEGIN_DECLS
int setjmp(jmp_buf env) __attribute__((__returns_twice__));
__BN_NORETURN void longjmp(jmp_buf env, int value);
int _setjmp(jmp_buf env) __attribute__((__returns_twice__));
__BN_NORETURN void _longjmp(jmp_buf env, int value);
__BN_END_DECLS

#endif
