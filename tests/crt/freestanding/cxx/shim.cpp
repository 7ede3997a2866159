// The archive's C++ run-time objects in a Linux program: their memory and halt from the C
// library, in place of the boot host's services. Everything else they use comes from the
// archive itself. With PROBE_HIGH_HEAP every allocation lies above 4 GiB, as a boot host's heap
// may: exception objects must then still reach code that keeps them in 32-bit slots.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <sys/mman.h>

namespace {
#ifdef PROBE_HIGH_HEAP
const size_t kHighHeapBytes = 64 << 20;
char* gHigh = nullptr;
size_t gHighUsed = 0;

void* high_allocate(size_t size) {
  if (gHigh == nullptr) {
    void* at = reinterpret_cast<void*>(uintptr_t{0x500000000000});
    void* p = mmap(at, kHighHeapBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
    if (p == MAP_FAILED) abort();
    gHigh = static_cast<char*>(p);
  }
  size = (size + 15) & ~size_t{15};
  if (size > kHighHeapBytes - gHighUsed) return nullptr;
  void* p = gHigh + gHighUsed;
  gHighUsed += size;
  return p;
}
#endif
}  // namespace

extern "C" {
#ifdef PROBE_HIGH_HEAP
void* bn_malloc(size_t size) { return high_allocate(size); }
void bn_free(void*) {}  // a bump allocator: the probes allocate little
#else
void* bn_malloc(size_t size) { return malloc(size); }
void bn_free(void* p) { free(p); }
#endif
void* bn_operator_new(size_t size) {
  void* p = bn_malloc(size == 0 ? 1 : size);
  if (p == nullptr) abort();
  return p;
}
void bn_operator_delete(void* p) { bn_free(p); }
[[noreturn]] void bn_abort(void) { abort(); }
}
