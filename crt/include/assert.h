/* assert(): a failure writes "assertion failed: EXPR (FILE:LINE)" to the console and halts the
   machine. Read anew at every inclusion, as C asks, so NDEBUG can change between them. */
#ifndef BN_LIBC_ASSERT_H
#define BN_LIBC_ASSERT_H
#include "_bn_cdefs.h"

__BN_BEGIN_DECLS
__BN_NORETURN void bn_assert_fail(const char* expression, const char* file, int line);
__BN_END_DECLS
#endif

#undef assert
#ifdef NDEBUG
#define assert(expression) ((void)0)
#else
#define assert(expression) ((expression) ? (void)0 : bn_assert_fail(#expression, __FILE__, __LINE__))
#endif

#if !defined(__cplusplus) && defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L && !defined(static_assert)
#define static_assert _Static_assert
#endif
