// Formatted output into a buffer. Conversions: %s %d %i %u %x %X %c %p %%, the flags '-' and
// '0', a field width (digits or '*'), a precision for %s, and the length modifiers l, ll, z.
// %n is never honoured; it and every unknown conversion are printed as they stand.
#pragma once
#include <stdarg.h>
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

// Writes at most size - 1 characters and a terminator (when size > 0); returns the length the
// whole result would have had.
int bn_vsnprintf(char* buffer, size_t size, const char* format, va_list args);
int bn_snprintf(char* buffer, size_t size, const char* format, ...);

#ifdef __cplusplus
}
#endif
