// The standard names the freestanding archive exports, on top of the library's prefixed ones.
// Built only for the boot host: in the hosted build these would replace the C library's.
#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>

#include <new>

#include "crt/alloc.h"
#include "crt/misc.h"
#include "crt/string.h"

extern "C" {

void* malloc(size_t size) { return bn_malloc(size); }
void free(void* p) { bn_free(p); }
void* realloc(void* p, size_t size) { return bn_realloc(p, size); }
void* calloc(size_t count, size_t size) { return bn_calloc(count, size); }
[[noreturn]] void abort(void) { bn_abort(); }

void* memcpy(void* dst, const void* src, size_t n) { return bn_memcpy(dst, src, n); }
void* memmove(void* dst, const void* src, size_t n) { return bn_memmove(dst, src, n); }
void* memset(void* dst, int value, size_t n) { return bn_memset(dst, value, n); }
int memcmp(const void* a, const void* b, size_t n) { return bn_memcmp(a, b, n); }
void* memchr(const void* s, int c, size_t n) { return bn_memchr(s, c, n); }
size_t strlen(const char* s) { return bn_strlen(s); }
size_t strnlen(const char* s, size_t max) { return bn_strnlen(s, max); }
int strcmp(const char* a, const char* b) { return bn_strcmp(a, b); }
int strncmp(const char* a, const char* b, size_t n) { return bn_strncmp(a, b, n); }
char* strchr(const char* s, int c) { return bn_strchr(s, c); }
char* strrchr(const char* s, int c) { return bn_strrchr(s, c); }
char* strcpy(char* dst, const char* src) { return bn_strcpy(dst, src); }
char* strncpy(char* dst, const char* src, size_t n) { return bn_strncpy(dst, src, n); }
char* strcat(char* dst, const char* src) { return bn_strcat(dst, src); }
char* strerror(int code) { return const_cast<char*>(bn_strerror(code)); }

long clock(void) { return bn_clock(); }
int64_t time(int64_t* t) { return bn_time(t); }
char* getenv(const char* name) { return bn_getenv(name); }
int system(const char* command) { return bn_system(command); }
char* setlocale(int category, const char* locale) { return bn_setlocale(category, locale); }

}  // extern "C"

void* operator new(size_t size) { return bn_operator_new(size); }
void* operator new[](size_t size) { return bn_operator_new(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return bn_malloc(size == 0 ? 1 : size); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return bn_malloc(size == 0 ? 1 : size); }
void operator delete(void* p) noexcept { bn_operator_delete(p); }
void operator delete[](void* p) noexcept { bn_operator_delete(p); }
void operator delete(void* p, size_t) noexcept { bn_operator_delete(p); }
void operator delete[](void* p, size_t) noexcept { bn_operator_delete(p); }
