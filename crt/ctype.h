// Character classes and case mapping of the C locale. Defined for every value of an unsigned
// char and for EOF (-1); bytes 128 to 255 belong to no class and map to themselves.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

int bn_isalnum(int c);
int bn_isalpha(int c);
// The space and the horizontal tab: the characters that separate words on a line.
int bn_isblank(int c);
int bn_iscntrl(int c);
int bn_isdigit(int c);
int bn_isgraph(int c);
int bn_islower(int c);
int bn_isprint(int c);
int bn_ispunct(int c);
int bn_isspace(int c);
int bn_isupper(int c);
int bn_isxdigit(int c);
int bn_tolower(int c);
int bn_toupper(int c);

#ifdef __cplusplus
}
#endif
