// PCI configuration space through the legacy ports (0xCF8 address, 0xCFC data), as QEMU's pc
// machine offers it: finding a device and its memory BARs.
#pragma once
#include <stdint.h>

namespace boot {

struct PciFunction {
  uint8_t bus, device, function;
};

uint32_t pci_read32(PciFunction f, uint8_t offset);
void pci_write32(PciFunction f, uint8_t offset, uint32_t value);

// The first function with this vendor and device ID, on any bus.
bool pci_find(uint16_t vendor, uint16_t device, PciFunction* out);

struct PciBar {
  uint64_t address;  // 0 when the firmware left it unassigned
  uint64_t size;
};

// A 64-bit memory BAR (index and index + 1): where it lies and how large it is. False when it
// is not a 64-bit memory BAR. Decoding is off while the BAR is sized, then as it was.
bool pci_bar64(PciFunction f, int index, PciBar* out);
// Places the BAR at address and turns memory decoding on.
void pci_set_bar64(PciFunction f, int index, uint64_t address);
void pci_enable_memory(PciFunction f);

}  // namespace boot
