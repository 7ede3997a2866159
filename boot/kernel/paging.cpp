#include "boot/kernel/paging.h"

#include "boot/kernel/cpu.h"
#include "boot/kernel/layout.h"

extern "C" uint64_t boot_pml4[512];

namespace boot {
namespace {

const uint64_t k2MiB = 2ull << 20;
const uint64_t kAddressLimit = 1ull << 48;
const uint64_t kEntryAddress = 0x000FFFFFFFFFF000ull;
const uint64_t kPresent = 0x1;

alignas(4096) uint64_t gTables[kDeviceTableMax][512];
int gTablesUsed = 0;

uint64_t* table_at(uint64_t entry) { return reinterpret_cast<uint64_t*>(static_cast<uintptr_t>(entry & kEntryAddress)); }

// The table entry points at, a new empty one when it points nowhere; null when none is left.
uint64_t* next_level(uint64_t* entry) {
  if ((*entry & kPresent) != 0) return table_at(*entry);
  if (gTablesUsed == kDeviceTableMax) return nullptr;
  uint64_t* table = gTables[gTablesUsed++];
  for (int i = 0; i < 512; i++) table[i] = 0;
  *entry = reinterpret_cast<uintptr_t>(table) | PAGE_PRESENT_WRITABLE;
  return table;
}

}  // namespace

bool map_device_memory(uint64_t begin, uint64_t end) {
  if (begin % k2MiB != 0 || end % k2MiB != 0 || begin > end || end > kAddressLimit) return false;
  for (uint64_t a = begin; a < end; a += k2MiB) {
    uint64_t* pdpt = next_level(&boot_pml4[(a >> 39) & 511]);
    if (pdpt == nullptr) return false;
    uint64_t& pdpt_entry = pdpt[(a >> 30) & 511];
    if ((pdpt_entry & kPresent) != 0 && (pdpt_entry & PAGE_LARGE) != 0) continue;  // a 1 GiB page maps it
    uint64_t* directory = next_level(&pdpt_entry);
    if (directory == nullptr) return false;
    uint64_t& entry = directory[(a >> 21) & 511];
    if ((entry & kPresent) == 0) entry = a | PAGE_PRESENT_WRITABLE | PAGE_LARGE;
  }
  write_cr3(read_cr3());
  return true;
}

}  // namespace boot
