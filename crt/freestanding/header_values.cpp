// The C headers of crt/include/ repeat values the library's own headers name (error codes,
// categories, signal numbers, record layouts): this file holds no code, it only fails to
// compile when the two disagree. The headers that the compiler's own would clash with
// (stdint.h, limits.h, ...) define no library value and are left out. It also holds the
// prototypes of the standard names that no *_names.cpp defines to the library's own: the
// setjmp labels of crt/setjmp/setjmp.S, the stream aliases of runtime/bnfs_files.cpp and the
// bn_ names the headers declare (C linkage: a second declaration of another type fails).
#include <type_traits>

// inttypes.h's stdint.h before the compiler's: its redefinitions of the limits are then those
// of a system header, which warns of none.
#include "crt/include/inttypes.h"

#include "crt/assert.h"
#include "crt/errno.h"
#include "crt/locale.h"
#include "crt/setjmp.h"
#include "crt/signal.h"
#include "crt/stdio.h"
#include "crt/number.h"
#include "crt/stdlib.h"
#include "crt/time.h"
#include "crt/include/assert.h"
#include "crt/include/errno.h"
#include "crt/include/stdlib.h"
#include "crt/include/locale.h"
#include "crt/include/setjmp.h"
#include "crt/include/signal.h"
#include "crt/include/stdio.h"
#include "crt/include/time.h"
#include "runtime/bnfs_file.h"

static_assert(ENOENT == BN_ENOENT && EIO == BN_EIO && EBADF == BN_EBADF && ENOMEM == BN_ENOMEM, "errno");
static_assert(EACCES == BN_EACCES && EEXIST == BN_EEXIST && EINVAL == BN_EINVAL, "errno");
static_assert(EDOM == BN_EDOM && ERANGE == BN_ERANGE && EOVERFLOW == BN_EOVERFLOW && EILSEQ == BN_EILSEQ, "errno");

static_assert(LC_CTYPE == BN_LC_CTYPE && LC_NUMERIC == BN_LC_NUMERIC && LC_TIME == BN_LC_TIME, "locale");
static_assert(LC_COLLATE == BN_LC_COLLATE && LC_MONETARY == BN_LC_MONETARY, "locale");
static_assert(LC_MESSAGES == BN_LC_MESSAGES && LC_ALL == BN_LC_ALL, "locale");
static_assert(sizeof(lconv) == sizeof(bn_lconv) && offsetof(lconv, int_n_sign_posn) == offsetof(bn_lconv, int_n_sign_posn),
              "struct lconv");

static_assert(SIGINT == BN_SIGINT && SIGILL == BN_SIGILL && SIGABRT == BN_SIGABRT, "signal");
static_assert(SIGFPE == BN_SIGFPE && SIGSEGV == BN_SIGSEGV && SIGTERM == BN_SIGTERM, "signal");

static_assert(sizeof(jmp_buf) == sizeof(bn_jmp_buf), "jmp_buf");
// setjmp and _setjmp are labels of bn_setjmp, longjmp and _longjmp of bn_longjmp: a function of
// another prototype does not convert to these pointers (noreturn aside, which Clang counts as
// part of the type and GCC does not).
[[maybe_unused]] constexpr decltype(&bn_setjmp) setjmp_labels[] = {setjmp, _setjmp};
[[maybe_unused]] constexpr decltype(&bn_longjmp) longjmp_labels[] = {longjmp, _longjmp};

static_assert(L_tmpnam == BN_L_TMPNAM && TMP_MAX == BN_TMP_MAX && FILENAME_MAX == BNFS_NAME_MAX + 1, "stdio");
static_assert(SEEK_SET == BNFS_SEEK_SET && SEEK_CUR == BNFS_SEEK_CUR && SEEK_END == BNFS_SEEK_END, "stdio");
static_assert(_IOFBF == BN_IOFBF && _IOLBF == BN_IOLBF && _IONBF == BN_IONBF, "stdio");
static_assert(std::is_same<decltype(stdin), decltype(bn_stdin)>::value &&
                  std::is_same<decltype(stdout), decltype(bn_stdout)>::value &&
                  std::is_same<decltype(stderr), decltype(bn_stderr)>::value, "stdin, stdout, stderr");

static_assert(sizeof(tm) == sizeof(bn_tm) && offsetof(tm, tm_isdst) == offsetof(bn_tm, tm_isdst), "struct tm");
static_assert(CLOCKS_PER_SEC == BN_CLOCKS_PER_SEC && sizeof(time_t) == sizeof(bn_time_t), "time");
static_assert(sizeof(clock_t) == sizeof(bn_clock_t), "time");
static_assert(TIME_UTC == BN_TIME_UTC && sizeof(timespec) == sizeof(bn_timespec) &&
              offsetof(timespec, tv_nsec) == offsetof(bn_timespec, tv_nsec), "struct timespec");

static_assert(RAND_MAX == BN_RAND_MAX, "stdlib");
