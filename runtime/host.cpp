/*
 * Lets the library call its host through a table of 32-bit code addresses instead of linking to
 * it. Each service function passes its slot's offset to bn_host_slot, which checks the table and
 * returns the address or 0; a nonzero address is cast to the service's signature and called. The
 * table, memory map and address base are constants in the freestanding build and are set by
 * bn_host_install in the hosted one. Slots are looked up afresh on each call, so a table that
 * changes state takes effect at once.
 */
#include "runtime/host.h"

namespace {

// Slot offsets in the service table, from its layout (held to the host's numbers in host.h).
const uint32_t kFileLookup = offsetof(HostServiceTable, file_lookup);
const uint32_t kFileStore = offsetof(HostServiceTable, file_store);
const uint32_t kFileRemove = offsetof(HostServiceTable, file_remove);
const uint32_t kConsoleWriteLine = offsetof(HostServiceTable, console_write_line);
const uint32_t kConsoleReadLine = offsetof(HostServiceTable, console_read_line);
const uint32_t kAllocate = offsetof(HostServiceTable, allocate);
const uint32_t kDeallocate = offsetof(HostServiceTable, deallocate);
const uint32_t kReallocate = offsetof(HostServiceTable, reallocate);
// magic, state and table_size: a table_size below this does not even cover itself.
const uint32_t kTableHeaderBytes = offsetof(HostServiceTable, unused_0c);

#ifdef BN_FREESTANDING
const volatile HostServiceTable* table() {
  return reinterpret_cast<const volatile HostServiceTable*>(static_cast<uintptr_t>(BN_HOST_TABLE_ADDRESS));
}
const BootMemoryMap* memory_map() {
  return reinterpret_cast<const BootMemoryMap*>(static_cast<uintptr_t>(BN_HOST_MAP_ADDRESS));
}
uint8_t* memory_base() { return nullptr; }
#else
const HostServiceTable* gTable = nullptr;
const BootMemoryMap* gMap = nullptr;
uint8_t* gMemoryBase = nullptr;
const BootMemoryMap gEmptyMap = {};

const volatile HostServiceTable* table() { return gTable; }
const BootMemoryMap* memory_map() { return gMap != nullptr ? gMap : &gEmptyMap; }
uint8_t* memory_base() { return gMemoryBase; }
#endif

// A slot's code address as a callable pointer of the service's type.
template <typename Fn>
Fn slot_function(uint32_t slot) {
  // Nothing checks Fn against the slot: each caller must name the signature that host.h lists
  // beside it.
  return reinterpret_cast<Fn>(static_cast<uintptr_t>(slot));
}

}  // namespace

#ifndef BN_FREESTANDING
extern "C" void bn_host_install(const HostServiceTable* t, const BootMemoryMap* map, uint8_t* base) {
  gTable = t;
  // A null table also drops the map and base, so no half-installed host remains. The pointers are
  // kept, not copied, so the table and map must stay valid while installed.
  gMap = t != nullptr ? map : nullptr;
  gMemoryBase = t != nullptr ? base : nullptr;
}
#endif

extern "C" void* bn_host_pointer(uint64_t address) {
  uint8_t* base = memory_base();
  // A null base means addresses are used as they are, which also holds in the hosted build before
  // a host is installed.
  if (base == nullptr) return reinterpret_cast<void*>(static_cast<uintptr_t>(address));
  return base + address;
}

extern "C" const BootMemoryMap* bn_host_memory_map(void) { return memory_map(); }

extern "C" uint32_t bn_host_slot(uint32_t offset) {
  const volatile HostServiceTable* t = table();
  if (t == nullptr) return 0;
  if (t->magic != BN_HOST_TABLE_MAGIC || t->state == 0) return 0;
  // Read once, so both tests below use the same value even if the host rewrites the table. Past
  // the first test it is at least 12, so subtracting 4 cannot wrap. With table_size 0x38 the slot
  // at 0x34 is the last one offered, and offset 0x38 gives 0.
  uint32_t size = t->table_size;
  // offset is the caller's: compared without a sum that could wrap past the end.
  if (size < kTableHeaderBytes || offset > size - sizeof(uint32_t)) return 0;
  const volatile uint8_t* bytes = reinterpret_cast<const volatile uint8_t*>(t);
  return *reinterpret_cast<const volatile uint32_t*>(bytes + offset);
}

extern "C" int bn_host_file_lookup(const char* name, HostFileInfo* info) {
  uint32_t slot = bn_host_slot(kFileLookup);
  if (slot == 0) return 0;
  return slot_function<int (*)(const char*, HostFileInfo*)>(slot)(name, info);
}

extern "C" int bn_host_file_store(const char* name, const void* bytes, uint32_t count) {
  uint32_t slot = bn_host_slot(kFileStore);
  if (slot == 0) return 0;
  return slot_function<int (*)(const char*, const void*, uint32_t)>(slot)(name, bytes, count);
}

extern "C" int bn_host_file_remove(const char* name) {
  uint32_t slot = bn_host_slot(kFileRemove);
  if (slot == 0) return 0;
  return slot_function<int (*)(const char*)>(slot)(name);
}

extern "C" void bn_host_console_write_line(const char* line) {
  uint32_t slot = bn_host_slot(kConsoleWriteLine);
  if (slot == 0) return;
  slot_function<void (*)(const char*)>(slot)(line);
}

extern "C" int bn_host_console_read_line(char* buffer, size_t size, const char* prompt, uint8_t flag) {
  uint32_t slot = bn_host_slot(kConsoleReadLine);
  if (slot == 0) return 0;
  return slot_function<int (*)(char*, size_t, const char*, uint8_t)>(slot)(buffer, size, prompt, flag);
}

extern "C" void* bn_host_allocate(uint64_t size) {
  uint32_t slot = bn_host_slot(kAllocate);
  if (slot == 0) return nullptr;
  return slot_function<void* (*)(uint64_t)>(slot)(size);
}

extern "C" void bn_host_deallocate(void* p) {
  uint32_t slot = bn_host_slot(kDeallocate);
  if (slot == 0) return;
  slot_function<void (*)(void*)>(slot)(p);
}

extern "C" void* bn_host_reallocate(void* p, uint64_t size) {
  uint32_t slot = bn_host_slot(kReallocate);
  // Null here leaves p as it was, so the caller still owns it.
  if (slot == 0) return nullptr;
  return slot_function<void* (*)(void*, uint64_t)>(slot)(p, size);
}
