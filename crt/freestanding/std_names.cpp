// Operator new and delete for the freestanding archive, on top of the library's allocation
// entry points. Built only for the boot host: in the hosted build these would replace the C++
// library's. The C families have files of their own beside this one (string_names.cpp, ...).
#include <stddef.h>

#include <new>

#include "crt/alloc.h"

void* operator new(size_t size) { return bn_operator_new(size); }
void* operator new[](size_t size) { return bn_operator_new(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return bn_malloc(size == 0 ? 1 : size); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return bn_malloc(size == 0 ? 1 : size); }
void operator delete(void* p) noexcept { bn_operator_delete(p); }
void operator delete[](void* p) noexcept { bn_operator_delete(p); }
void operator delete(void* p, size_t) noexcept { bn_operator_delete(p); }
void operator delete[](void* p, size_t) noexcept { bn_operator_delete(p); }
