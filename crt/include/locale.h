/* Only the C locale exists: setlocale selects it by "C", "POSIX" or "" and refuses others. */
#ifndef BN_LIBC_LOCALE_H
#define BN_LIBC_LOCALE_H
#include "_bn_cdefs.h"

#define LC_CTYPE 0
#define LC_NUMERIC 1
#define LC_TIME 2
#define LC_COLLATE 3
#define LC_MONETARY 4
#define LC_MESSAGES 5
#define LC_ALL 6

struct lconv {
#include "_bn_lconv_fields.h"
};

__BN_BEGIN_DECLS
char* setlocale(int category, const char* locale);
struct lconv* localeconv(void);
__BN_END_DECLS

#endif
