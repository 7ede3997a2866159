// The standard names of the printf family in the freestanding archive, as crt/include/stdio.h
// declares them.
#include <stdarg.h>
#include <stddef.h>

#include "crt/format.h"
#include "crt/include/stdio.h"

extern "C" {

// A result of size or more means the text was cut: "hello" with size 4 stores "hel" and returns 5.
int vsnprintf(char* buffer, size_t size, const char* format, va_list args) {
  return bn_vsnprintf(buffer, size, format, args);
}
// A variadic function cannot hand its own "..." to bn_snprintf, so it opens a va_list and calls
// the v form; va_end must run before the return, hence the result kept in n.
int snprintf(char* buffer, size_t size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int n = bn_vsnprintf(buffer, size, format, args);
  va_end(args);
  return n;
}
int vsprintf(char* buffer, const char* format, va_list args) { return bn_vsprintf(buffer, format, args); }
// No size is passed on: the caller's buffer must hold the whole result and its terminator.
int sprintf(char* buffer, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int n = bn_vsprintf(buffer, format, args);
  va_end(args);
  return n;
}
int vfprintf(BNFSFile* stream, const char* format, va_list args) { return bn_vfprintf(stream, format, args); }
int fprintf(BNFSFile* stream, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int n = bn_vfprintf(stream, format, args);
  va_end(args);
  return n;
}
int vprintf(const char* format, va_list args) { return bn_vprintf(format, args); }
int printf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  int n = bn_vprintf(format, args);
  va_end(args);
  return n;
}

}  // extern "C"
