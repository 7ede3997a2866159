#ifndef BN_LIBC_STRING_H
#define BN_LIBC_STRING_H
#include "_bn_cdefs.h"

__BN_BEGIN_DECLS
void* memcpy(void* dst, const void* src, size_t n);
/* The one to use when the ranges may overlap; memcpy requires that they do not. */
void* memmove(void* dst, const void* src, size_t n);
void* memset(void* dst, int value, size_t n);
int memcmp(const void* a, const void* b, size_t n);
void* memchr(const void* s, int c, size_t n);
void* memrchr(const void* s, int c, size_t n);

size_t strlen(const char* s);
size_t strnlen(const char* s, size_t max);
int strcmp(const char* a, const char* b);
int strncmp(const char* a, const char* b, size_t n);
int strcoll(const char* a, const char* b);
size_t strxfrm(char* dst, const char* src, size_t n);
char* strchr(const char* s, int c);
char* strrchr(const char* s, int c);
size_t strspn(const char* s, const char* accept);
size_t strcspn(const char* s, const char* reject);
char* strpbrk(const char* s, const char* accept);
char* strstr(const char* haystack, const char* needle);
char* strtok(char* s, const char* delimiters);
char* strcpy(char* dst, const char* src);
char* stpcpy(char* dst, const char* src);
char* strncpy(char* dst, const char* src, size_t n);
char* strcat(char* dst, const char* src);
char* strncat(char* dst, const char* src, size_t n);
char* strdup(const char* s);
char* strndup(const char* s, size_t max);
char* strerror(int code);
__BN_END_DECLS

#endif
