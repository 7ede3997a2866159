// The library's memory entry points. Every request goes to the host's allocate, deallocate and
// reallocate services, so every byte the library takes is seen by the host.
#pragma once
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

// Fallible: null when the host refuses or has no allocator.
void* bn_malloc(size_t size);
void bn_free(void* p);
void* bn_realloc(void* p, size_t size);
void* bn_calloc(size_t count, size_t size);
// Memory aligned to `alignment`: a power of two up to BN_HOST_ALIGNMENT, which every block of
// the host has already (the alignment malloc guarantees); any other alignment is refused with
// null and BN_EINVAL, since bn_free hands every block back to the host as the host gave it.
#define BN_HOST_ALIGNMENT 16
void* bn_aligned_alloc(size_t alignment, size_t size);

// Infallible, as operator new: asks for at least one byte and halts the system when the host
// gives nothing. For the small internal allocations whose failure no caller could handle.
void* bn_operator_new(size_t size);
void bn_operator_delete(void* p);

// Disables interrupts and halts; in the hosted build, says "system halted" and ends the process.
[[noreturn]] void bn_abort(void);

#ifdef __cplusplus
}
#endif
