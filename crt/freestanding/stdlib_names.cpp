// Standard names of memory, process and environment functions (freestanding build only).
// exit and atexit are weak: a host may define its own.
#include <stddef.h>

#include "crt/alloc.h"
#include "crt/stdlib.h"

extern "C" {
void* malloc(size_t size) { return bn_malloc(size); }
void free(void* p) { bn_free(p); }
void* realloc(void* p, size_t size) { return bn_realloc(p, size); }
void* calloc(size_t count, size_t size) { return bn_calloc(count, size); }
[[noreturn]] void abort(void) { bn_abort(); }
__attribute__((weak)) [[noreturn]] void exit(int status) { bn_exit(status); }
__attribute__((weak)) int atexit(void (*handler)(void)) { return bn_atexit(handler); }
char* getenv(const char* name) { return bn_getenv(name); }
int system(const char* command) { return bn_system(command); }
}  // extern "C"
