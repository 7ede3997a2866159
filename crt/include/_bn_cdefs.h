/* Shared by the C headers of bnimage's runtime: linkage, attributes, size_t and NULL. The
   headers are for hosts built with -ffreestanding -nostdinc against libbnimage.a; everything
   here comes from the compiler's own predefined macros and builtins (GCC and Clang). */
#ifndef BN_LIBC_CDEFS_H
#define BN_LIBC_CDEFS_H

#ifdef __cplusplus
#define __BN_BEGIN_DECLS extern "C" {
#define __BN_END_DECLS }
#else
#define __BN_BEGIN_DECLS
#define __BN_END_DECLS
#endif

#define __BN_NORETURN __attribute__((__noreturn__))
#define __BN_PRINTF(format_index, first_argument) \
  __attribute__((__format__(__printf__, format_index, first_argument)))

#ifndef __BN_SIZE_T_DEFINED
#define __BN_SIZE_T_DEFINED
typedef __SIZE_TYPE__ size_t;
#endif

#ifndef NULL
#ifdef __cplusplus
#define NULL __null
#else
#define NULL ((void*)0)
#endif
#endif

#endif
