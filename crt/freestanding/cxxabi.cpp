// The language run-time entry points the compiler emits calls to, for one thread and no OS:
// static guards, exit-time destructors, the virtual-call traps. The exception layer, unwinder
// and RTTI are in cxx_names.cpp, type_info.cpp, std_exceptions.cpp and cxx_throws.cpp.
#include <stdint.h>

#include "crt/alloc.h"
#include "crt/cxx/cxxabi.h"

extern "C" {

// Guards of function-local statics: one thread, so a flag test is enough (no locks).
int __cxa_guard_acquire(uint64_t* guard) { return *reinterpret_cast<uint8_t*>(guard) == 0 ? 1 : 0; }
void __cxa_guard_release(uint64_t* guard) { *reinterpret_cast<uint8_t*>(guard) = 1; }
void __cxa_guard_abort(uint64_t*) {}

int __cxa_atexit(void (*function)(void*), void* argument, void* dso) { return bn_cxa_atexit(function, argument, dso); }
void __cxa_finalize(void* dso) { bn_cxa_finalize(dso); }

// A call through a vtable slot of a pure or deleted virtual function: a fault of the program.
void __cxa_pure_virtual() { bn_abort(); }
void __cxa_deleted_virtual() { bn_abort(); }

}  // extern "C"
