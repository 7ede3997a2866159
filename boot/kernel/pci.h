// PCI configuration space through the legacy mechanism (ports 0xCF8 and 0xCFC), bus 0 and the
// buses behind it as QEMU's pc machine lays them out: enough to find a device by its IDs and
// to see, size and place its memory BARs.
#pragma once
#include <stdint.h>

namespace boot {

struct PciDevice {
  uint8_t bus, slot, function;
};

uint32_t pci_read32(const PciDevice& d, uint8_t offset);
void pci_write32(const PciDevice& d, uint8_t offset, uint32_t value);

// The first function with this vendor and device ID; false when there is none.
bool pci_find(uint16_t vendor, uint16_t device, PciDevice* out);

// The memory address that base address register n (0 to 5) decodes, 64-bit BARs included;
// 0 for an I/O or absent BAR.
uint64_t pci_memory_bar(const PciDevice& d, int n);

struct PciBar {
  uint64_t address;  // 0 when the firmware left it unassigned
  uint64_t size;
};

// A 64-bit memory BAR (n and n + 1): where it lies and how large it is. False when it is not
// a 64-bit memory BAR. Decoding is off while the BAR is sized, then as it was.
bool pci_bar64(const PciDevice& d, int n, PciBar* out);
// Places the 64-bit BAR n at address and turns memory decoding on.
void pci_set_bar64(const PciDevice& d, int n, uint64_t address);
void pci_enable_memory(const PciDevice& d);

}  // namespace boot
