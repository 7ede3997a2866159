#include "boot/kernel/bochs_display.h"

#include "boot/kernel/pci.h"

namespace boot {
namespace {

const uint16_t kIndexPort = 0x1CE, kDataPort = 0x1CF;
enum Register : uint16_t { kId = 0, kXres = 1, kYres = 2, kBpp = 3, kEnable = 4, kVirtWidth = 6, kVirtHeight = 7,
                           kXOffset = 8, kYOffset = 9 };
const uint16_t kIdFirst = 0xB0C0, kIdLast = 0xB0C5;
const uint16_t kEnabled = 0x01, kLinearFramebuffer = 0x40;
const uint16_t kVgaVendor = 0x1234, kVgaDevice = 0x1111;
const uint32_t kBitsPerPixel = 32;

void outw(uint16_t port, uint16_t value) { __asm__ volatile("outw %0, %1" : : "a"(value), "Nd"(port)); }
uint16_t inw(uint16_t port) {
  uint16_t value;
  __asm__ volatile("inw %1, %0" : "=a"(value) : "Nd"(port));
  return value;
}

void write_register(Register r, uint16_t value) {
  outw(kIndexPort, r);
  outw(kDataPort, value);
}
uint16_t read_register(Register r) {
  outw(kIndexPort, r);
  return inw(kDataPort);
}

}  // namespace

bool bochs_display_start(uint32_t width, uint32_t height, LinearFramebuffer* out) {
  if (width == 0 || height == 0 || width > kDisplayMaxWidth || height > kDisplayMaxHeight ||
      uint64_t(width) * height * 4 > kDisplayMemory) {
    return false;
  }
  PciDevice vga;
  if (!pci_find(kVgaVendor, kVgaDevice, &vga)) return false;
  const uint64_t base = pci_memory_bar(vga, 0);
  const uint16_t id = read_register(kId);
  // The kernel maps the first 4 GiB; a framebuffer the firmware put above is not reached.
  if (base == 0 || base + kDisplayMemory > (uint64_t(1) << 32) || id < kIdFirst || id > kIdLast) return false;
  write_register(kEnable, 0);
  write_register(kXres, uint16_t(width));
  write_register(kYres, uint16_t(height));
  write_register(kBpp, kBitsPerPixel);
  write_register(kVirtWidth, uint16_t(width));
  write_register(kVirtHeight, uint16_t(height));
  write_register(kXOffset, 0);
  write_register(kYOffset, 0);
  write_register(kEnable, kEnabled | kLinearFramebuffer);
  if (read_register(kXres) != width || read_register(kYres) != height || read_register(kBpp) != kBitsPerPixel) {
    write_register(kEnable, 0);
    return false;
  }
  *out = {reinterpret_cast<uint8_t*>(base), uint64_t(width) * height * 4, width, height, uint64_t(width) * 4};
  return true;
}

}  // namespace boot
