/* noreturn for C. C++ has the [[noreturn]] attribute instead, which this macro would break. */
#ifndef BN_LIBC_STDNORETURN_H
#define BN_LIBC_STDNORETURN_H
#ifndef __cplusplus
#define noreturn _Noreturn
#endif
#endif
