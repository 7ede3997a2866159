// Formatted output: the printf family of the library's runtime. Every flag (- + space # 0),
// field width and precision (digits or '*'), the conversions d i u o x X c s p % e E f F g G a A
// with the length modifiers hh h l ll j z t L, and %lc/%ls for characters the C locale has
// (0..127; any other makes the call fail). Floating conversions are exact: the digits are those
// of the binary value, rounded half to even. %n (with any length modifier) stores the count of
// bytes so far and prints nothing; every unknown conversion is copied as it stands and consumes
// no argument.
// Every function returns the number of bytes the whole result has, or a negative number when a
// wide character cannot be written, a file write fails, or the result would exceed INT_MAX.
#pragma once
#include <stdarg.h>
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct BNFSFile BNFSFile;

// Writes at most size - 1 bytes and a terminator (when size > 0).
int bn_vsnprintf(char* buffer, size_t size, const char* format, va_list args);
int bn_snprintf(char* buffer, size_t size, const char* format, ...);
int bn_vsprintf(char* buffer, const char* format, va_list args);
int bn_sprintf(char* buffer, const char* format, ...);

// Write through bnfs_fwrite in pieces of bounded size, so the output has no size limit.
// bn_printf and bn_vprintf write to bn_stdout and fail while it is null.
int bn_vfprintf(BNFSFile* stream, const char* format, va_list args);
int bn_fprintf(BNFSFile* stream, const char* format, ...);
int bn_vprintf(const char* format, va_list args);
int bn_printf(const char* format, ...);

#ifdef __cplusplus
}
#endif
