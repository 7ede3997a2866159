// The probe heap: an allocator over the memory the boot memory map describes above 3 MiB,
// with its block headers written at the map's addresses. It never frees single blocks. The
// library's own memory comes from the host instead (crt/alloc.h: malloc, free, realloc).
#pragma once
#include <stddef.h>
#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

struct HeapBlock {
  uint64_t size;  // payload bytes, a multiple of 16
  struct HeapBlock* next;
  struct HeapBlock* prev;
  uint8_t is_free;
};

extern bool gHeapInitialized;
extern struct HeapBlock* gHeapHead;
extern struct HeapBlock* gHeapCursor;

void* bn_probe_heap_alloc(size_t size);
void bn_probe_heap_reset(void);
uint32_t bn_probe_heap_free_bytes(void);
uint64_t bn_probe_heap_free_bytes64(void);
uint32_t bn_probe_heap_total_bytes(void);
uint64_t bn_probe_heap_total_bytes64(void);

#ifdef __cplusplus
}
static_assert(sizeof(HeapBlock) == 32, "heap block header is 32 bytes");
#endif
