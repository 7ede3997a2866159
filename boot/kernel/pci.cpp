#include "boot/kernel/pci.h"

#include "boot/kernel/cpu.h"

namespace boot {
namespace {

const uint16_t kAddressPort = 0xCF8, kDataPort = 0xCFC;
const uint32_t kEnable = 1u << 31;
const uint8_t kIdOffset = 0x00, kCommandOffset = 0x04, kHeaderTypeOffset = 0x0C, kFirstBar = 0x10;
const uint32_t kNoDevice = 0xFFFF;
const uint32_t kMultiFunction = 0x80;  // in the header type byte
const uint32_t kMemoryDecode = 0x2;    // command register
const uint32_t kBarIo = 0x1, kBarTypeMask = 0x6, kBarType64 = 0x4;
const uint64_t kBarAddressMask = ~0xFull;

uint8_t bar_offset(int index) { return static_cast<uint8_t>(kFirstBar + 4 * index); }

}  // namespace

uint32_t pci_read32(PciFunction f, uint8_t offset) {
  outl(kAddressPort, kEnable | static_cast<uint32_t>(f.bus) << 16 | static_cast<uint32_t>(f.device) << 11 |
                         static_cast<uint32_t>(f.function) << 8 | (offset & 0xFC));
  return inl(kDataPort);
}

void pci_write32(PciFunction f, uint8_t offset, uint32_t value) {
  outl(kAddressPort, kEnable | static_cast<uint32_t>(f.bus) << 16 | static_cast<uint32_t>(f.device) << 11 |
                         static_cast<uint32_t>(f.function) << 8 | (offset & 0xFC));
  outl(kDataPort, value);
}

bool pci_find(uint16_t vendor, uint16_t device, PciFunction* out) {
  for (uint32_t bus = 0; bus < 256; bus++) {
    for (uint8_t slot = 0; slot < 32; slot++) {
      PciFunction f = {static_cast<uint8_t>(bus), slot, 0};
      if ((pci_read32(f, kIdOffset) & 0xFFFF) == kNoDevice) continue;
      const bool multi = (pci_read32(f, kHeaderTypeOffset) >> 16) & kMultiFunction;
      for (uint8_t function = 0; function < (multi ? 8 : 1); function++) {
        f.function = function;
        const uint32_t id = pci_read32(f, kIdOffset);
        if ((id & 0xFFFF) == vendor && (id >> 16) == device) {
          *out = f;
          return true;
        }
      }
    }
  }
  return false;
}

bool pci_bar64(PciFunction f, int index, PciBar* out) {
  const uint8_t low = bar_offset(index), high = bar_offset(index + 1);
  const uint32_t low_value = pci_read32(f, low);
  if ((low_value & kBarIo) != 0 || (low_value & kBarTypeMask) != kBarType64) return false;
  const uint32_t high_value = pci_read32(f, high);
  const uint32_t command = pci_read32(f, kCommandOffset);
  pci_write32(f, kCommandOffset, command & ~kMemoryDecode);
  pci_write32(f, low, 0xFFFFFFFF);
  pci_write32(f, high, 0xFFFFFFFF);
  const uint64_t mask = (static_cast<uint64_t>(pci_read32(f, high)) << 32 | pci_read32(f, low)) & kBarAddressMask;
  pci_write32(f, low, low_value);
  pci_write32(f, high, high_value);
  pci_write32(f, kCommandOffset, command);
  out->address = (static_cast<uint64_t>(high_value) << 32 | low_value) & kBarAddressMask;
  out->size = ~mask + 1;
  return mask != 0;
}

void pci_set_bar64(PciFunction f, int index, uint64_t address) {
  const uint32_t command = pci_read32(f, kCommandOffset);
  pci_write32(f, kCommandOffset, command & ~kMemoryDecode);
  pci_write32(f, bar_offset(index), static_cast<uint32_t>(address) | (pci_read32(f, bar_offset(index)) & 0xF));
  pci_write32(f, bar_offset(index + 1), static_cast<uint32_t>(address >> 32));
  pci_write32(f, kCommandOffset, command | kMemoryDecode);
}

void pci_enable_memory(PciFunction f) {
  pci_write32(f, kCommandOffset, pci_read32(f, kCommandOffset) | kMemoryDecode);
}

}  // namespace boot
