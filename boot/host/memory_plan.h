// Where the machine's memory goes. From the loader's RAM the kernel takes out everything in
// use (the first MiB, the kernel image with its page tables and stacks, the loader's
// structures and modules, page directories for RAM above 4 GiB), then gives the store its
// share below 4 GiB and the allocator its share; the rest is the BootMemoryMap's, so the
// library's probe heap, which writes its headers into those ranges, touches nothing in use.
#pragma once
#include <stdint.h>

#include "boot/host/multiboot.h"
#include "boot/host/ranges.h"

namespace boot {

struct MemoryPlan {
  RangeSet store;  // below 4 GiB
  RangeSet heap;
  RangeSet free;   // what the memory map describes
  uint64_t ram_top_below_4g;
};

// Sizes of 0 pick the defaults: a quarter of the free memory for the store (as much of it as
// lies below 4 GiB), half for the allocator.
bool plan_memory(const BootInfo& info, uint64_t store_size, uint64_t heap_size, MemoryPlan* plan, const char** reason);

// Writes the BootMemoryMap at 0x6088 from the plan's free ranges.
void write_memory_map(const MemoryPlan& plan);

}  // namespace boot
