// Standard names of memory, process and environment functions (freestanding build only): the
// definitions of crt/include/stdlib.h's declarations, which say which never return. exit,
// atexit and _Exit are weak: a host may define its own.
#include <stddef.h>

#include "crt/alloc.h"
#include "crt/include/stdlib.h"
#include "crt/stdlib.h"

extern "C" {
void* malloc(size_t size) { return bn_malloc(size); }
void free(void* p) { bn_free(p); }
void* realloc(void* p, size_t size) { return bn_realloc(p, size); }
void* calloc(size_t count, size_t size) { return bn_calloc(count, size); }
void* aligned_alloc(size_t alignment, size_t size) { return bn_aligned_alloc(alignment, size); }
void abort(void) { bn_abort(); }
__attribute__((weak)) void exit(int status) { bn_exit(status); }
__attribute__((weak)) int atexit(void (*handler)(void)) { return bn_atexit(handler); }
char* getenv(const char* name) { return bn_getenv(name); }
int system(const char* command) { return bn_system(command); }
__attribute__((weak)) void _Exit(int status) { bn__Exit(status); }
int rand(void) { return bn_rand(); }
void srand(unsigned seed) { bn_srand(seed); }
void qsort(void* base, size_t count, size_t size, int (*compare)(const void*, const void*)) {
  bn_qsort(base, count, size, compare);
}
void* bsearch(const void* key, const void* base, size_t count, size_t size, int (*compare)(const void*, const void*)) {
  return bn_bsearch(key, base, count, size, compare);
}
}  // extern "C"
