// Mapping a device's memory (a PCI BAR) into the identity map, wherever the firmware put it:
// entry.S maps the first 4 GiB, memory_plan.cpp the RAM above; a BAR may lie beyond both.
#pragma once
#include <stdint.h>

namespace boot {

// Most page tables the device mappings may add (each a 4 KiB page of the kernel's .bss).
const int kDeviceTableMax = 8;

// Maps [begin, end) one to one with 2 MiB pages, adding page-directory-pointer tables and
// page directories where the map has none. begin and end must be 2 MiB aligned and below
// 2^48. False, the map unchanged where it counted, when that needs more tables than
// kDeviceTableMax or the range is not one it takes.
bool map_device_memory(uint64_t begin, uint64_t end);

}  // namespace boot
