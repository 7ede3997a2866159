// The error number of the library's C runtime and file layer, and the codes it takes. The
// values are those of Linux, so a C caller's tests against ERANGE or ENOENT read the same.
#pragma once

#define BN_ENOENT 2   // a file to read or rename does not exist
#define BN_EIO 5      // a host store or remove failed
#define BN_EBADF 9
#define BN_ENOMEM 12  // a stream or its buffer could not be allocated
#define BN_EACCES 13
#define BN_EEXIST 17
#define BN_EINVAL 22  // a null argument, a bad seek, a seek on a console stream
#define BN_EDOM 33    // a mathematical argument outside the function's domain
#define BN_ERANGE 34  // a result too large or too small for its type
#define BN_EOVERFLOW 75  // a time whose year does not fit the calendar record
#define BN_EILSEQ 84  // C's third required code; nothing here decodes multibyte text

#ifdef __cplusplus
extern "C" {
#endif

// The code of the last failing operation; the library never clears it.
extern int bn_errno;

#ifdef __cplusplus
}
#endif
