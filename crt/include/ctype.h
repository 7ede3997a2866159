/* Character classes of the C locale, the only one: bytes 128 to 255 are in no class. */
#ifndef BN_LIBC_CTYPE_H
#define BN_LIBC_CTYPE_H
#include "_bn_cdefs.h"

__BN_BEGIN_DECLS
int isalnum(int c);
int isalpha(int c);
int isblank(int c);
int iscntrl(int c);
int isdigit(int c);
int isgraph(int c);
int islower(int c);
int isprint(int c);
int ispunct(int c);
int isspace(int c);
int isupper(int c);
int isxdigit(int c);
int tolower(int c);
int toupper(int c);
__BN_END_DECLS

#endif
