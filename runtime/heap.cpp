// The probe heap: blocks carved from the memory the boot memory map describes above 3 MiB,
// with their headers written at the map's own addresses, handed out next-fit from a roving
// cursor and never freed one by one.
#include "runtime/heap.h"

#include "runtime/host.h"

extern "C" {
bool gHeapInitialized = false;
HeapBlock* gHeapHead = nullptr;
HeapBlock* gHeapCursor = nullptr;
}

namespace {

// Memory below 3 MiB belongs to the boot host and is never used.
const uint64_t kHeapFloor = 0x300000;
const uint64_t kDefaultTop = 0x4000000;
// A fallback top below this leaves too little above the floor; the default top is used.
const uint64_t kLowestTop = 0x300031;
const int kMaxRanges = 64;
const int kMaxLegacyRanges = 16;
const uint64_t kHeader = sizeof(HeapBlock);
// A block is split only when the rest holds a header and at least 16 payload bytes.
const uint64_t kSplitThreshold = 48;
// The smallest room that gives a block: its header and 32 payload bytes.
const uint64_t kMinRoom = 64;

struct Range {
  uint64_t base;
  uint64_t end;
};

struct RangeList {
  Range items[kMaxRanges];
  int count;
};

// Keeps the list sorted by base; a new range goes after those with an equal or smaller base.
void add_range(RangeList* list, uint64_t base, uint64_t end) {
  if (list->count == kMaxRanges) return;
  if (base < kHeapFloor) base = kHeapFloor;
  int i = list->count;
  while (i > 0 && list->items[i - 1].base > base) {
    list->items[i] = list->items[i - 1];
    i--;
  }
  list->items[i] = Range{base, end};
  list->count++;
}

void collect_ranges(const BootMemoryMap* map, RangeList* list) {
  list->count = 0;
  if (map->range_magic == BN_HOST_RANGE_MAGIC && map->range_count != 0) {
    uint32_t n = map->range_count < kMaxRanges ? map->range_count : kMaxRanges;
    for (uint32_t i = 0; i < n; i++) {
      uint64_t base = map->ranges[i].base;
      uint64_t length = map->ranges[i].length;
      uint64_t end = base + length;  // unsigned: a wrap shows as end <= base
      if (length == 0 || end <= kHeapFloor || end <= base) continue;
      add_range(list, base, end);
    }
    return;
  }
  uint32_t n = map->legacy_count < kMaxLegacyRanges ? map->legacy_count : kMaxLegacyRanges;
  for (uint32_t i = 0; i < n; i++) {
    uint64_t base = map->legacy_ranges[i].base;
    uint64_t length = map->legacy_ranges[i].length;
    uint64_t end = base + length;  // 32-bit fields widened: cannot wrap
    if (length == 0 || end <= kHeapFloor) continue;
    add_range(list, base, end);
  }
}

// Touching and overlapping ranges become one.
void merge_ranges(RangeList* list) {
  if (list->count == 0) return;
  int last = 0;
  for (int i = 1; i < list->count; i++) {
    Range r = list->items[i];
    if (r.base <= list->items[last].end) {
      if (r.end > list->items[last].end) list->items[last].end = r.end;
    } else {
      list->items[++last] = r;
    }
  }
  list->count = last + 1;
}

HeapBlock* write_header(uint64_t address, uint64_t size, HeapBlock* prev) {
  HeapBlock* block = static_cast<HeapBlock*>(bn_host_pointer(address));
  block->size = size;
  block->next = nullptr;
  block->prev = prev;
  block->is_free = 1;
  return block;
}

// One free block per merged range that has room for a header and 32 payload bytes.
void carve_ranges(const RangeList* list) {
  HeapBlock* prev = nullptr;
  for (int i = 0; i < list->count; i++) {
    uint64_t base = list->items[i].base;
    uint64_t length = list->items[i].end - base;
    if (base > UINT64_MAX - 15) continue;
    uint64_t start = (base + 15) & ~uint64_t{15};
    uint64_t skip = start - base;
    if (length <= skip) continue;
    uint64_t room = (length - skip) & ~uint64_t{15};
    if (room < kMinRoom) continue;
    HeapBlock* block = write_header(start, room - kHeader, prev);
    if (prev != nullptr) {
      prev->next = block;
    } else {
      gHeapHead = block;
      gHeapCursor = block;
    }
    prev = block;
  }
}

// Without a usable range the heap still has one block, from 3 MiB to the memory top.
void make_fallback_block(uint32_t total_memory) {
  uint64_t top = total_memory & ~uint64_t{15};
  if (total_memory <= kHeapFloor || top < kLowestTop) top = kDefaultTop;
  gHeapHead = write_header(kHeapFloor, top - kHeapFloor - kHeader, nullptr);
  gHeapCursor = gHeapHead;
}

void bn_probe_heap_init() {
  if (gHeapInitialized) return;
  gHeapHead = nullptr;
  gHeapCursor = nullptr;
  const BootMemoryMap* map = bn_host_memory_map();
  RangeList list;
  collect_ranges(map, &list);
  merge_ranges(&list);
  carve_ranges(&list);
  if (gHeapHead == nullptr) make_fallback_block(map->total_memory);
  gHeapInitialized = true;
}

HeapBlock* next_or_head(HeapBlock* block) { return block->next != nullptr ? block->next : gHeapHead; }

uint64_t sum_sizes(bool free_only) {
  uint64_t sum = 0;
  for (HeapBlock* b = gHeapHead; b != nullptr; b = b->next) {
    if (!free_only || b->is_free) sum += b->size;
  }
  return sum;
}

uint32_t clip32(uint64_t v) { return v > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(v); }

}  // namespace

extern "C" void* bn_probe_heap_alloc(size_t size) {
  if (size == 0) return nullptr;
  bn_probe_heap_init();
  HeapBlock* start = gHeapCursor != nullptr ? gHeapCursor : gHeapHead;
  if (start == nullptr || size > SIZE_MAX - 15) return nullptr;
  uint64_t need = (static_cast<uint64_t>(size) + 15) & ~uint64_t{15};

  HeapBlock* block = start;
  while (!(block->is_free && block->size >= need)) {
    block = next_or_head(block);
    if (block == start) return nullptr;
  }
  if (block->size - need >= kSplitThreshold) {
    uint8_t* rest_at = reinterpret_cast<uint8_t*>(block) + kHeader + need;
    HeapBlock* rest = reinterpret_cast<HeapBlock*>(rest_at);
    rest->size = block->size - need - kHeader;
    rest->next = block->next;
    rest->prev = block;
    rest->is_free = 1;
    if (block->next != nullptr) block->next->prev = rest;
    block->size = need;
    block->next = rest;
    gHeapCursor = rest;
  } else {
    gHeapCursor = next_or_head(block);
  }
  block->is_free = 0;
  return reinterpret_cast<uint8_t*>(block) + kHeader;
}

extern "C" void bn_probe_heap_reset(void) {
  gHeapInitialized = false;
  bn_probe_heap_init();
}

extern "C" uint32_t bn_probe_heap_free_bytes(void) { return clip32(bn_probe_heap_free_bytes64()); }

extern "C" uint64_t bn_probe_heap_free_bytes64(void) {
  bn_probe_heap_init();
  return sum_sizes(true);
}

extern "C" uint32_t bn_probe_heap_total_bytes(void) { return clip32(bn_probe_heap_total_bytes64()); }

extern "C" uint64_t bn_probe_heap_total_bytes64(void) {
  bn_probe_heap_init();
  return sum_sizes(false);
}
