#include "boot/kernel/pci.h"

#include "boot/kernel/cpu.h"

namespace boot {
namespace {

const uint16_t kConfigAddress = 0xCF8;
const uint16_t kConfigData = 0xCFC;
const uint32_t kEnable = 0x80000000u;
const uint8_t kBar0 = 0x10;
const uint32_t kBarIo = 0x1, kBarType64 = 0x4, kBarTypeMask = 0x6;
const int kBuses = 256, kSlots = 32, kFunctions = 8;

uint32_t inl(uint16_t port) {
  uint32_t value;
  __asm__ volatile("inl %1, %0" : "=a"(value) : "Nd"(port));
  return value;
}

}  // namespace

uint32_t pci_read32(const PciDevice& d, uint8_t offset) {
  outl(kConfigAddress, kEnable | uint32_t(d.bus) << 16 | uint32_t(d.slot) << 11 | uint32_t(d.function) << 8 |
                           (offset & 0xFC));
  return inl(kConfigData);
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
  const uint32_t low = pci_read32(d, uint8_t(kBar0 + 4 * n));
  if ((low & kBarIo) != 0) return 0;
  uint64_t address = low & ~uint32_t(0xF);
  if ((low & kBarTypeMask) == kBarType64 && n < 5) address |= uint64_t(pci_read32(d, uint8_t(kBar0 + 4 * n + 4))) << 32;
  return address;
}

}  // namespace boot
