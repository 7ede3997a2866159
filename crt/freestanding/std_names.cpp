// The standard names the freestanding archive exports, on top of the library's prefixed ones.
// Built only for the boot host: in the hosted build these would replace the C library's. The
// other families have files of their own beside this one (string_names.cpp, ...).
#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>

#include <new>

#include "crt/alloc.h"
#include "crt/format.h"

extern "C" {

int vsnprintf(char* buffer, size_t size, const char* format, va_list args) {
  return bn_vsnprintf(buffer, size, format, args);
}
int snprintf(char* buffer, size_t size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int n = bn_vsnprintf(buffer, size, format, args);
  va_end(args);
  return n;
}

}  // extern "C"

void* operator new(size_t size) { return bn_operator_new(size); }
void* operator new[](size_t size) { return bn_operator_new(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return bn_malloc(size == 0 ? 1 : size); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return bn_malloc(size == 0 ? 1 : size); }
void operator delete(void* p) noexcept { bn_operator_delete(p); }
void operator delete[](void* p) noexcept { bn_operator_delete(p); }
void operator delete(void* p, size_t) noexcept { bn_operator_delete(p); }
void operator delete[](void* p, size_t) noexcept { bn_operator_delete(p); }
