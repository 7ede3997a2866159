// The host seam: the boot host's service table and memory map, and the one way the library
// calls out of itself. On the boot machine the table lives at 0x6800 and the map at 0x6088;
// in the hosted build a host hands both over with bn_host_install.
#pragma once
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define BN_HOST_TABLE_MAGIC 0x50414E42u /* "BNAP" */
#define BN_HOST_RANGE_MAGIC 0x34364842u /* "BH64" */

// Slots are 32-bit code addresses, zero-extended when called; 0 means "not offered".
struct HostServiceTable {
  uint32_t magic;
  uint32_t state;
  uint32_t table_size;
  uint8_t unused_0c[0x34 - 0x0C];
  uint32_t file_lookup;         // int (const char* name, HostFileInfo* info)
  uint32_t file_store;          // int (const char* name, const void* bytes, uint32_t count)
  uint32_t file_remove;         // int (const char* name)
  uint32_t console_write_line;  // void (const char* line)
  uint32_t console_read_line;   // int (char* buffer, size_t size, const char* prompt, uint8_t flag)
  uint32_t unused_48;
  uint32_t allocate;    // void* (uint64_t size)
  uint32_t deallocate;  // void (void* p)
  uint32_t reallocate;  // void* (void* p, uint64_t size)
};

struct HostFileInfo {
  uint32_t address;  // host address of the first byte
  uint32_t size;
  uint32_t reserved;
};

struct BootLegacyRange {
  uint32_t base;
  uint32_t length;
};

struct BootMemoryRange {
  uint64_t base;
  uint64_t length;
};

struct BootMemoryMap {
  uint32_t total_memory;                  // 0x6088
  uint32_t legacy_count;                  // 0x608C
  struct BootLegacyRange legacy_ranges[16];  // 0x6090
  uint8_t unused_0110[0x6238 - 0x6110];
  uint32_t range_magic;                   // 0x6238
  uint32_t range_count;                   // 0x623C
  struct BootMemoryRange ranges[64];      // 0x6240
};

#define BN_HOST_TABLE_ADDRESS 0x6800u
#define BN_HOST_MAP_ADDRESS 0x6088u

#ifndef BN_FREESTANDING
// Hands the library its host. Until called, or after a call with a null table, every service is
// unavailable and the memory map reads as all zeros. memory_base is the start of the window
// that host addresses (file addresses, memory-map ranges, probe-heap headers) are taken from.
void bn_host_install(const struct HostServiceTable* table, const struct BootMemoryMap* map,
                     uint8_t* memory_base);
#endif

// Turns a host memory address into a pointer: the identity on the boot machine, memory_base +
// address in the hosted build.
void* bn_host_pointer(uint64_t address);
// The memory map as the host describes it (all zeros when none is installed).
const struct BootMemoryMap* bn_host_memory_map(void);
// The slot at a table offset when it is available now, else 0. Tested on every call.
uint32_t bn_host_slot(uint32_t offset);

// The services, each with its availability test. Unavailable services count as failed ones:
// 0, null, or nothing done.
int bn_host_file_lookup(const char* name, struct HostFileInfo* info);
int bn_host_file_store(const char* name, const void* bytes, uint32_t count);
int bn_host_file_remove(const char* name);
void bn_host_console_write_line(const char* line);
int bn_host_console_read_line(char* buffer, size_t size, const char* prompt, uint8_t flag);
void* bn_host_allocate(uint64_t size);
void bn_host_deallocate(void* p);
void* bn_host_reallocate(void* p, uint64_t size);

#ifdef __cplusplus
}

static_assert(offsetof(HostServiceTable, magic) == 0x00, "table layout");
static_assert(offsetof(HostServiceTable, state) == 0x04, "table layout");
static_assert(offsetof(HostServiceTable, table_size) == 0x08, "table layout");
static_assert(offsetof(HostServiceTable, file_lookup) == 0x34, "table layout");
static_assert(offsetof(HostServiceTable, file_store) == 0x38, "table layout");
static_assert(offsetof(HostServiceTable, file_remove) == 0x3C, "table layout");
static_assert(offsetof(HostServiceTable, console_write_line) == 0x40, "table layout");
static_assert(offsetof(HostServiceTable, console_read_line) == 0x44, "table layout");
static_assert(offsetof(HostServiceTable, allocate) == 0x4C, "table layout");
static_assert(offsetof(HostServiceTable, deallocate) == 0x50, "table layout");
static_assert(offsetof(HostServiceTable, reallocate) == 0x54, "table layout");
static_assert(sizeof(HostServiceTable) == 0x58, "table layout");
static_assert(sizeof(HostFileInfo) == 12, "file info layout");
static_assert(offsetof(BootMemoryMap, legacy_count) == 0x608C - 0x6088, "map layout");
static_assert(offsetof(BootMemoryMap, legacy_ranges) == 0x6090 - 0x6088, "map layout");
static_assert(offsetof(BootMemoryMap, range_magic) == 0x6238 - 0x6088, "map layout");
static_assert(offsetof(BootMemoryMap, range_count) == 0x623C - 0x6088, "map layout");
static_assert(offsetof(BootMemoryMap, ranges) == 0x6240 - 0x6088, "map layout");
static_assert(sizeof(BootMemoryMap) == 0x6240 - 0x6088 + 64 * 16, "map layout");
#endif
