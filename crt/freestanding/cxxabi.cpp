// The language run-time entry points the compiler emits calls to, for one thread and no OS.
#include <stddef.h>
#include <stdint.h>

#include "crt/alloc.h"

extern "C" {

void* __dso_handle = nullptr;

// Guards of function-local statics: one thread, so a flag test is enough (no locks).
int __cxa_guard_acquire(uint64_t* guard) { return *reinterpret_cast<uint8_t*>(guard) == 0 ? 1 : 0; }
void __cxa_guard_release(uint64_t* guard) { *reinterpret_cast<uint8_t*>(guard) = 1; }
void __cxa_guard_abort(uint64_t*) {}

// Exit-time destructors, run in reverse order of registration by __cxa_finalize.
namespace {
struct ExitEntry {
  void (*function)(void*);
  void* argument;
  void* dso;
};
const int kMaxExitEntries = 64;
ExitEntry gExitEntries[kMaxExitEntries];
int gExitCount = 0;
}  // namespace

int __cxa_atexit(void (*function)(void*), void* argument, void* dso) {
  if (gExitCount >= kMaxExitEntries) return -1;
  gExitEntries[gExitCount++] = ExitEntry{function, argument, dso};
  return 0;
}

void __cxa_finalize(void* dso) {
  for (int i = gExitCount - 1; i >= 0; i--) {
    ExitEntry& e = gExitEntries[i];
    if (e.function != nullptr && (dso == nullptr || e.dso == dso)) {
      void (*f)(void*) = e.function;
      e.function = nullptr;
      f(e.argument);
    }
  }
}

void __cxa_pure_virtual() { bn_abort(); }

}  // extern "C"
