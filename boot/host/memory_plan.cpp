#include "boot/host/memory_plan.h"

#include <string.h>

#include "boot/kernel/cpu.h"
#include "boot/kernel/layout.h"
#include "runtime/host.h"

extern "C" char __image_start[];
extern "C" char __kernel_end[];
extern "C" uint64_t boot_pdpt[512];

namespace boot {
namespace {

const uint64_t kPage = 4096;
const uint64_t k1MiB = 1ull << 20;
const uint64_t k2MiB = 2ull << 20;
const uint64_t k1GiB = 1ull << 30;
const uint64_t k4GiB = 4ull << 30;
// One page-directory-pointer table: the identity map ends at 512 GiB.
const uint64_t kIdentityLimit = 512 * k1GiB;
const uint64_t kMapMinimum = k1MiB;  // the probe heap must have somewhere to go
const int kLegacyRanges = 16, kRanges = 64;

uint64_t page_up(uint64_t a) { return (a + kPage - 1) / kPage * kPage; }
uint64_t page_down(uint64_t a) { return a / kPage * kPage; }

// The loader's RAM, cut to whole pages inside the identity map.
bool usable_ram(const BootInfo& info, RangeSet* out) {
  for (int i = 0; i < info.ram.count(); i++) {
    // Rounding inwards keeps partly usable pages out: RAM from 0 to 0x9FC00 counts up to 0x9F000.
    const uint64_t begin = page_up(info.ram[i].begin), end = page_down(info.ram[i].end);
    if (begin < end && !out->add(begin, end)) return false;
  }
  out->clip(k1MiB, kIdentityLimit);
  return true;
}

// entry.S maps the first 4 GiB; every GiB of RAM above gets a page directory of 2 MiB pages,
// taken from usable memory below 4 GiB.
bool map_high_memory(RangeSet* usable) {
  bool needed[512] = {};
  int count = 0;
  for (int i = 0; i < usable->count(); i++) {
    const Range& r = (*usable)[i];
    if (r.end <= k4GiB) continue;
    for (uint64_t g = (r.begin < k4GiB ? k4GiB : r.begin) / k1GiB; g * k1GiB < r.end; g++) {
      if (!needed[g]) count++;
      needed[g] = true;
    }
  }
  if (count == 0) return true;
  RangeSet pages;
  if (!usable->take_lowest(static_cast<uint64_t>(count) * kPage, k4GiB, pages)) return false;
  int next_range = 0;
  uint64_t next = pages[0].begin;
  for (uint64_t g = 4; g < 512; g++) {
    if (!needed[g]) continue;
    if (next == pages[next_range].end) next = pages[++next_range].begin;
    uint64_t* directory = reinterpret_cast<uint64_t*>(static_cast<uintptr_t>(next));
    next += kPage;
    for (uint64_t j = 0; j < 512; j++) directory[j] = (g * k1GiB + j * k2MiB) | PAGE_PRESENT_WRITABLE | PAGE_LARGE;
    boot_pdpt[g] = reinterpret_cast<uintptr_t>(directory) | PAGE_PRESENT_WRITABLE;
  }
  write_cr3(read_cr3());
  return true;
}

}  // namespace

bool plan_memory(const BootInfo& info, uint64_t store_size, uint64_t heap_size, MemoryPlan* plan, const char** reason) {
  // The sets are added to, never cleared, so plan has to arrive with empty ones.
  RangeSet& usable = plan->free;
  plan->ram_top_below_4g = 0;
  for (int i = 0; i < info.ram.count(); i++) {
    const uint64_t end = info.ram[i].end < k4GiB ? info.ram[i].end : k4GiB;
    if (info.ram[i].begin < k4GiB && end > plan->ram_top_below_4g) plan->ram_top_below_4g = end;
  }
  bool ok = usable_ram(info, &usable) &&
            usable.remove(page_down(reinterpret_cast<uintptr_t>(__image_start)), page_up(reinterpret_cast<uintptr_t>(__kernel_end)));
  for (int i = 0; ok && i < info.loader.count(); i++) ok = usable.remove(info.loader[i].begin, info.loader[i].end);
  if (!ok || !map_high_memory(&usable)) {
    *reason = "the memory map has more pieces than the kernel can track";
    return false;
  }
  const uint64_t total = usable.total();
  if (store_size == 0) {
    // With 8 GiB free and 2 GiB of it low, a quarter would be 2 GiB; the cap at half the low
    // memory makes it 1 GiB.
    store_size = total / 4;
    const uint64_t low = usable.total_below(k4GiB) / 2;
    if (store_size > low) store_size = low;
  }
  if (heap_size == 0) heap_size = total / 2;
  if (!usable.take_lowest(store_size, k4GiB, plan->store)) {
    *reason = "there is not that much memory below 4 GiB for the store";
    return false;
  }
  if (!usable.take_lowest(heap_size, ~0ull, plan->heap) || usable.total() < kMapMinimum) {
    *reason = "the store and the allocator leave too little memory (1 MiB at least stays free)";
    return false;
  }
  return true;
}

void write_memory_map(const MemoryPlan& plan) {
  BootMemoryMap* map = reinterpret_cast<BootMemoryMap*>(static_cast<uintptr_t>(BN_HOST_MAP_ADDRESS));
  memset(map, 0, sizeof(*map));
  // RAM reaching 4 GiB does not fit the 32-bit field and is given as 0xFFFFFFFF.
  map->total_memory = static_cast<uint32_t>(plan.ram_top_below_4g > 0xFFFFFFFFull ? 0xFFFFFFFFull : plan.ram_top_below_4g);
  const RangeSet& free = plan.free;
  for (int i = 0; i < free.count() && static_cast<int>(map->legacy_count) < kLegacyRanges; i++) {
    // The set is sorted, so nothing after this range starts below 4 GiB either.
    if (free[i].begin >= k4GiB) break;
    // A range from 3 to 6 GiB appears here as 1 GiB long and in full in the 64-bit list below.
    const uint64_t end = free[i].end < k4GiB ? free[i].end : k4GiB;
    map->legacy_ranges[map->legacy_count].base = static_cast<uint32_t>(free[i].begin);
    map->legacy_ranges[map->legacy_count].length = static_cast<uint32_t>(end - free[i].begin);
    map->legacy_count++;
  }
  map->range_magic = BN_HOST_RANGE_MAGIC;
  for (int i = 0; i < free.count() && static_cast<int>(map->range_count) < kRanges; i++) {
    map->ranges[map->range_count].base = free[i].begin;
    map->ranges[map->range_count].length = free[i].size();
    map->range_count++;
  }
}

}  // namespace boot
