// PCI configuration space through the legacy mechanism (ports 0xCF8 and 0xCFC), bus 0 and the
// buses behind it as QEMU's pc machine lays them out: enough to find a device by its IDs.
#pragma once
#include <stdint.h>

namespace boot {

struct PciDevice {
  uint8_t bus, slot, function;
};

uint32_t pci_read32(const PciDevice& d, uint8_t offset);

// The first function with this vendor and device ID; false when there is none.
bool pci_find(uint16_t vendor, uint16_t device, PciDevice* out);

// The memory address that base address register n (0 to 5) decodes, 64-bit BARs included;
// 0 for an I/O or absent BAR.
uint64_t pci_memory_bar(const PciDevice& d, int n);

}  // namespace boot
