// The forms of the memory and string functions: a table of each, best first (AVX-512, AVX2,
// then SSE2, the baseline every x86-64 processor has), beside the plain byte loops they must
// match. The bn_ entry points (crt/string.h) call the form the processor runs; tests call
// every form through its table and compare it with the plain one.
//
// Reading past the end: the string forms read whole vectors, so they may read bytes after a
// string's terminator or a buffer's length (and, for a vector's alignment, before its start),
// but never into another page: a vector past the end is aligned, or its page offset is checked,
// so it cannot cross a page boundary that the string's own bytes do not. Those reads are of no
// object of the program: the forms are kept out of AddressSanitizer's view (their loads are not
// instrumented), and the tests put strings against a guard page instead.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "codec/cpu/cpu.h"

namespace bn {
namespace str {

using png::Variant;

typedef size_t (*StrlenFn)(const char* s);
typedef size_t (*StrnlenFn)(const char* s, size_t max);
typedef char* (*StrchrFn)(const char* s, int c);
typedef void* (*MemchrFn)(const void* s, int c, size_t n);
typedef int (*MemcmpFn)(const void* a, const void* b, size_t n);
typedef int (*StrcmpFn)(const char* a, const char* b);
typedef int (*StrncmpFn)(const char* a, const char* b, size_t n);
// Copies the string with its terminator (strcat: to dst's terminator); strcpy and strcat
// answer dst, stpcpy the copy's terminator.
typedef char* (*StrcpyFn)(char* dst, const char* src);
typedef char* (*StrncpyFn)(char* dst, const char* src, size_t n);
typedef void* (*CopyFn)(void* dst, const void* src, size_t n);
typedef void* (*FillFn)(void* dst, int value, size_t n);

// Every table holds an AVX-512 form, an AVX2 form and an SSE2 form, in this order.
constexpr size_t kFormCount = 3;
extern const Variant<StrlenFn> kStrlenForms[kFormCount];
extern const Variant<StrnlenFn> kStrnlenForms[kFormCount];
extern const Variant<StrchrFn> kStrchrForms[kFormCount];
extern const Variant<StrchrFn> kStrrchrForms[kFormCount];
extern const Variant<MemchrFn> kMemchrForms[kFormCount];
extern const Variant<MemchrFn> kMemrchrForms[kFormCount];
extern const Variant<MemcmpFn> kMemcmpForms[kFormCount];
extern const Variant<StrcmpFn> kStrcmpForms[kFormCount];
extern const Variant<StrncmpFn> kStrncmpForms[kFormCount];
extern const Variant<StrcpyFn> kStrcpyForms[kFormCount];
extern const Variant<StrcpyFn> kStpcpyForms[kFormCount];
extern const Variant<StrcpyFn> kStrcatForms[kFormCount];
extern const Variant<StrncpyFn> kStrncpyForms[kFormCount];
// memcpy and memmove (one form serves both: every size copies correctly between overlapping
// buffers) and memset, in the same order.
constexpr size_t kMemoryFormCount = 3;
extern const Variant<CopyFn> kMoveForms[kMemoryFormCount];
extern const Variant<FillFn> kFillForms[kMemoryFormCount];

// The plain forms: a byte at a time, as C defines each function.
size_t plain_strlen(const char* s);
size_t plain_strnlen(const char* s, size_t max);
char* plain_strchr(const char* s, int c);
char* plain_strrchr(const char* s, int c);
void* plain_memchr(const void* s, int c, size_t n);
void* plain_memrchr(const void* s, int c, size_t n);
int plain_memcmp(const void* a, const void* b, size_t n);
int plain_strcmp(const char* a, const char* b);
int plain_strncmp(const char* a, const char* b, size_t n);
char* plain_strcpy(char* dst, const char* src);
char* plain_stpcpy(char* dst, const char* src);
char* plain_strncpy(char* dst, const char* src, size_t n);
char* plain_strcat(char* dst, const char* src);
void* plain_move(void* dst, const void* src, size_t n);
void* plain_fill(void* dst, int value, size_t n);

}  // namespace str
}  // namespace bn
