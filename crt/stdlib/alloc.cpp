#include "crt/alloc.h"

#include "crt/errno.h"

#include "runtime/host.h"

extern "C" void* bn_malloc(size_t size) { return bn_host_allocate(size); }

extern "C" void bn_free(void* p) { bn_host_deallocate(p); }

extern "C" void* bn_realloc(void* p, size_t size) { return bn_host_reallocate(p, size); }

extern "C" void* bn_calloc(size_t count, size_t size) {
  // The product must not wrap: with a 64-bit size_t, 2^63 items of 2 bytes would ask for 0 bytes.
  if (size != 0 && count > static_cast<size_t>(-1) / size) return nullptr;
  size_t n = count * size;
  void* p = bn_malloc(n);
  if (p != nullptr) __builtin_memset(p, 0, n);
  return p;
}

extern "C" void* bn_aligned_alloc(size_t alignment, size_t size) {
  if (alignment == 0 || (alignment & (alignment - 1)) != 0 || alignment > BN_HOST_ALIGNMENT) {
    bn_errno = BN_EINVAL;
    return nullptr;
  }
  return bn_malloc(size);
}

extern "C" void* bn_operator_new(size_t size) {
  void* p = bn_malloc(size == 0 ? 1 : size);
  if (p == nullptr) bn_abort();
  return p;
}

extern "C" void bn_operator_delete(void* p) { bn_free(p); }
