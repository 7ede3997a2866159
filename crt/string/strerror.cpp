/*
 * Turns an error code into a fixed text with a single switch and no shared state. The texts are
 * string literals, so callers must not write to or free them.
 */
#include "crt/errno.h"
#include "crt/string.h"

// The texts of the error codes the library sets.
extern "C" const char* bn_strerror(int code) {
  switch (code) {
    case 0: return "ok";
    case BN_ENOENT: return "no such file";
    case BN_EIO: return "i/o error";
    case BN_EBADF: return "bad file descriptor";
    case BN_ENOMEM: return "out of memory";
    case BN_EACCES: return "permission denied";
    case BN_EEXIST: return "file exists";
    case BN_EINVAL: return "invalid argument";
    case BN_EDOM: return "argument out of domain";
    case BN_ERANGE: return "result out of range";
    case BN_EOVERFLOW: return "value too large";
    case BN_EILSEQ: return "illegal byte sequence";
    // Unlisted codes, negative ones included, end here, so the result is never null.
    default: return "error";
  }
}
