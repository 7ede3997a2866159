// Standard names of the memory and string functions (freestanding build only): the definitions
// of crt/include/string.h's declarations.
#include <stddef.h>

#include "crt/include/string.h"
#include "crt/string.h"

extern "C" {
void* memcpy(void* dst, const void* src, size_t n) { return bn_memcpy(dst, src, n); }
void* memmove(void* dst, const void* src, size_t n) { return bn_memmove(dst, src, n); }
void* memset(void* dst, int value, size_t n) { return bn_memset(dst, value, n); }
int memcmp(const void* a, const void* b, size_t n) { return bn_memcmp(a, b, n); }
void* memchr(const void* s, int c, size_t n) { return bn_memchr(s, c, n); }
void* memrchr(const void* s, int c, size_t n) { return bn_memrchr(s, c, n); }
size_t strlen(const char* s) { return bn_strlen(s); }
size_t strnlen(const char* s, size_t max) { return bn_strnlen(s, max); }
int strcmp(const char* a, const char* b) { return bn_strcmp(a, b); }
int strncmp(const char* a, const char* b, size_t n) { return bn_strncmp(a, b, n); }
char* strchr(const char* s, int c) { return bn_strchr(s, c); }
char* strrchr(const char* s, int c) { return bn_strrchr(s, c); }
char* strcpy(char* dst, const char* src) { return bn_strcpy(dst, src); }
char* stpcpy(char* dst, const char* src) { return bn_stpcpy(dst, src); }
char* strncpy(char* dst, const char* src, size_t n) { return bn_strncpy(dst, src, n); }
char* strcat(char* dst, const char* src) { return bn_strcat(dst, src); }
char* strncat(char* dst, const char* src, size_t n) { return bn_strncat(dst, src, n); }
size_t strspn(const char* s, const char* accept) { return bn_strspn(s, accept); }
size_t strcspn(const char* s, const char* reject) { return bn_strcspn(s, reject); }
char* strpbrk(const char* s, const char* accept) { return bn_strpbrk(s, accept); }
char* strstr(const char* haystack, const char* needle) { return bn_strstr(haystack, needle); }
char* strtok(char* s, const char* delimiters) { return bn_strtok(s, delimiters); }
int strcoll(const char* a, const char* b) { return bn_strcoll(a, b); }
size_t strxfrm(char* dst, const char* src, size_t n) { return bn_strxfrm(dst, src, n); }
char* strdup(const char* s) { return bn_strdup(s); }
char* strndup(const char* s, size_t max) { return bn_strndup(s, max); }
char* strerror(int code) { return const_cast<char*>(bn_strerror(code)); }
}  // extern "C"
