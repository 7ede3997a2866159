// The standard C functions the kernel's own code calls, as the freestanding archive exports
// them. Declared here so the kernel includes no hosted header; the host side's unit test
// (BN_BOOT_HOSTED) takes them from the build machine's C library instead.
#pragma once
#include <stddef.h>

#ifdef BN_BOOT_HOSTED
#include <stdlib.h>
#include <string.h>
#else

#ifdef __cplusplus
extern "C" {
#endif

void* memcpy(void* dst, const void* src, size_t n);
void* memmove(void* dst, const void* src, size_t n);
void* memset(void* dst, int value, size_t n);
int memcmp(const void* a, const void* b, size_t n);
void* memchr(const void* s, int c, size_t n);
size_t strlen(const char* s);
size_t strnlen(const char* s, size_t max);
int strcmp(const char* a, const char* b);
int strncmp(const char* a, const char* b, size_t n);
char* strerror(int code);
char* strcpy(char* dst, const char* src);
void* malloc(size_t size);
void free(void* p);
void abort(void) __attribute__((noreturn));
void exit(int status) __attribute__((noreturn));

#ifdef __cplusplus
}
#endif
#endif  // BN_BOOT_HOSTED
