/* errno is the library's bn_errno; the codes are those of Linux. */
#ifndef BN_LIBC_ERRNO_H
#define BN_LIBC_ERRNO_H
#include "_bn_cdefs.h"

__BN_BEGIN_DECLS
extern int bn_errno;
__BN_END_DECLS
#define errno bn_errno

#define ENOENT 2
#define EIO 5
#define EBADF 9
#define ENOMEM 12
#define EACCES 13
#define EEXIST 17
#define EINVAL 22
#define EDOM 33
#define ERANGE 34
#define EOVERFLOW 75
#define EILSEQ 84

#endif
