#include "boot/kernel/pci.h"

#include "boot/kernel/cpu.h"

namespace boot {
namespace {

const uint16_t kConfigAddress = 0xCF8;
const uint16_t kConfigData = 0xCFC;
const uint32_t kEnable = 0x80000000u;
const uint8_t kCommand = 0x04, kBar0 = 0x10;
const uint32_t kMemoryDecode = 0x2;  // in the command register
const uint32_t kBarIo = 0x1, kBarType64 = 0x4, kBarTypeMask = 0x6;
const uint64_t kBarAddressMask = ~uint64_t(0xF);
const int kBuses = 256, kSlots = 32, kFunctions = 8;

uint8_t bar_offset(int n) { return uint8_t(kBar0 + 4 * n); }

void select(const PciDevice& d, uint8_t offset) {
  outl(kConfigAddress, kEnable | uint32_t(d.bus) << 16 | uint32_t(d.slot) << 11 | uint32_t(d.function) << 8 |
                           (offset & 0xFC));
}

}  // namespace

uint32_t pci_read32(const PciDevice& d, uint8_t offset) {
  select(d, offset);
  return inl(kConfigData);
}

void pci_write32(const PciDevice& d, uint8_t offset, uint32_t value) {
  select(d, offset);
  outl(kConfigData, value);
}

bool pci_find(uint16_t vendor, uint16_t device, PciDevice* out) {
  for (int bus = 0; bus < kBuses; bus++) {
    for (int slot = 0; slot < kSlots; slot++) {
      for (int function = 0; function < kFunctions; function++) {
        const PciDevice d = {uint8_t(bus), uint8_t(slot), uint8_t(function)};
        const uint32_t ids = pci_read32(d, 0);
        if ((ids & 0xFFFF) == 0xFFFF) {
          if (function == 0) break;  // no device in this slot
          continue;
        }
        if ((ids & 0xFFFF) == vendor && ids >> 16 == device) {
          *out = d;
          return true;
        }
      }
    }
  }
  return false;
}

uint64_t pci_memory_bar(const PciDevice& d, int n) {
  const uint32_t low = pci_read32(d, bar_offset(n));
  if ((low & kBarIo) != 0) return 0;
  uint64_t address = low & ~uint32_t(0xF);
  if ((low & kBarTypeMask) == kBarType64 && n < 5) address |= uint64_t(pci_read32(d, bar_offset(n + 1))) << 32;
  return address;
}

bool pci_bar64(const PciDevice& d, int n, PciBar* out) {
  const uint8_t low = bar_offset(n), high = bar_offset(n + 1);
  const uint32_t low_value = pci_read32(d, low);
  if (n > 4 || (low_value & kBarIo) != 0 || (low_value & kBarTypeMask) != kBarType64) return false;
  const uint32_t high_value = pci_read32(d, high);
  const uint32_t command = pci_read32(d, kCommand);
  pci_write32(d, kCommand, command & ~kMemoryDecode);
  pci_write32(d, low, 0xFFFFFFFF);
  pci_write32(d, high, 0xFFFFFFFF);
  const uint64_t mask = (uint64_t(pci_read32(d, high)) << 32 | pci_read32(d, low)) & kBarAddressMask;
  pci_write32(d, low, low_value);
  pci_write32(d, high, high_value);
  pci_write32(d, kCommand, command);
  out->address = (uint64_t(high_value) << 32 | low_value) & kBarAddressMask;
  out->size = ~mask + 1;
  return mask != 0;
}

void pci_set_bar64(const PciDevice& d, int n, uint64_t address) {
  const uint32_t command = pci_read32(d, kCommand);
  pci_write32(d, kCommand, command & ~kMemoryDecode);
  pci_write32(d, bar_offset(n), uint32_t(address));
  pci_write32(d, bar_offset(n + 1), uint32_t(address >> 32));
  pci_write32(d, kCommand, command | kMemoryDecode);
}

void pci_enable_memory(const PciDevice& d) { pci_write32(d, kCommand, pci_read32(d, kCommand) | kMemoryDecode); }

}  // namespace boot
