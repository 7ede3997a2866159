/* alignas and alignof for C; in C++ they are keywords already. */
#ifndef BN_LIBC_STDALIGN_H
#define BN_LIBC_STDALIGN_H
#ifndef __cplusplus
#define alignas _Alignas
#define alignof _Alignof
#endif
#define __alignas_is_defined 1
#define __alignof_is_defined 1
#endif
