// Memory and string functions of the library's runtime. The library calls these prefixed
// names; the freestanding build also exports them under their standard names.
#pragma once
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Vectors a step, with the forms of crt/string/forms.h (SSE2, AVX2 where the processor has it);
// the string functions never read across a page boundary that their bytes do not reach.
void* bn_memcpy(void* dst, const void* src, size_t n);
// The library's own copy and fill (vector moves, `rep movsb` and `rep stosb` for large sizes),
// behind bn_memcpy, bn_memmove and bn_memset on the boot host; the hosted build gives those to
// the C library. bn_copy_forward copies between overlapping buffers correctly too.
void* bn_copy_forward(void* dst, const void* src, size_t n);
void* bn_fill_bytes(void* dst, int value, size_t n);
void* bn_move_bytes(void* dst, const void* src, size_t n);
void* bn_memmove(void* dst, const void* src, size_t n);
void* bn_memset(void* dst, int value, size_t n);
int bn_memcmp(const void* a, const void* b, size_t n);
void* bn_memchr(const void* s, int c, size_t n);
void* bn_memrchr(const void* s, int c, size_t n);

size_t bn_strlen(const char* s);
size_t bn_strnlen(const char* s, size_t max);
int bn_strcmp(const char* a, const char* b);
int bn_strncmp(const char* a, const char* b, size_t n);
char* bn_strchr(const char* s, int c);
char* bn_strrchr(const char* s, int c);
char* bn_strcpy(char* dst, const char* src);
// Answers the end of the copy (its terminator) instead of dst.
char* bn_stpcpy(char* dst, const char* src);
char* bn_strncpy(char* dst, const char* src, size_t n);
char* bn_strcat(char* dst, const char* src);
// Appends at most n bytes of src and a terminator.
char* bn_strncat(char* dst, const char* src, size_t n);

size_t bn_strspn(const char* s, const char* accept);
size_t bn_strcspn(const char* s, const char* reject);
char* bn_strpbrk(const char* s, const char* accept);
char* bn_strstr(const char* haystack, const char* needle);
// Keeps its place between calls in one global: one caller at a time.
char* bn_strtok(char* s, const char* delimiters);

// C locale: byte order, as bn_strcmp; the transformed string is the string itself.
int bn_strcoll(const char* a, const char* b);
size_t bn_strxfrm(char* dst, const char* src, size_t n);

// Copies in memory from bn_malloc (release with bn_free); null when the host refuses.
char* bn_strdup(const char* s);
char* bn_strndup(const char* s, size_t max);

const char* bn_strerror(int code);

#ifdef __cplusplus
}
#endif
