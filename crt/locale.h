// The locale functions. Only the C locale exists: setlocale can select it (by "C", "POSIX" or
// the default name "") and nothing else, and localeconv describes it.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// The categories, with the values of the C library on Linux.
#define BN_LC_CTYPE 0
#define BN_LC_NUMERIC 1
#define BN_LC_TIME 2
#define BN_LC_COLLATE 3
#define BN_LC_MONETARY 4
#define BN_LC_MESSAGES 5
#define BN_LC_ALL 6

// struct lconv of the C headers: the same fields, from the same file.
struct bn_lconv {
#include "crt/include/_bn_lconv_fields.h"
};

// "C" for a null name (the query), "", "C" and "POSIX"; null for any other name or an unknown
// category, since no other locale can be set.
char* bn_setlocale(int category, const char* locale);
struct bn_lconv* bn_localeconv(void);

#ifdef __cplusplus
}
#endif
