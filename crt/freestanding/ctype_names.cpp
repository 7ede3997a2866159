// Standard names of the character classes (freestanding build only): the definitions of
// crt/include/ctype.h's declarations.
#include "crt/ctype.h"
#include "crt/include/ctype.h"

extern "C" {
int isalnum(int c) { return bn_isalnum(c); }
int isalpha(int c) { return bn_isalpha(c); }
int isblank(int c) { return bn_isblank(c); }
int iscntrl(int c) { return bn_iscntrl(c); }
int isdigit(int c) { return bn_isdigit(c); }
int isgraph(int c) { return bn_isgraph(c); }
int islower(int c) { return bn_islower(c); }
int isprint(int c) { return bn_isprint(c); }
int ispunct(int c) { return bn_ispunct(c); }
int isspace(int c) { return bn_isspace(c); }
int isupper(int c) { return bn_isupper(c); }
int isxdigit(int c) { return bn_isxdigit(c); }
int tolower(int c) { return bn_tolower(c); }
int toupper(int c) { return bn_toupper(c); }
}  // extern "C"
