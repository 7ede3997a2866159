/*
 * Supplies the basic types and offsetof from compiler builtins, on top of the size_t and NULL that
 * come from _bn_cdefs.h.
 */
#ifndef BN_LIBC_STDDEF_H
#define BN_LIBC_STDDEF_H
#include "_bn_cdefs.h"

typedef __PTRDIFF_TYPE__ ptrdiff_t;
#ifndef __cplusplus
/* In C++ wchar_t is a keyword and cannot be a typedef. */
typedef __WCHAR_TYPE__ wchar_t;
#endif

#if (defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L) || (defined(__cplusplus) && __cplusplus >= 201103L)
typedef struct {
  long long __bn_ll __attribute__((__aligned__(__alignof__(long long))));
  long double __bn_ld __attribute__((__aligned__(__alignof__(long double))));
} max_align_t;
#endif

#define offsetof(type, member) __builtin_offsetof(type, member)

#endif
