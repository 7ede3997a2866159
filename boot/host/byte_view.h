// A bounds-checked view of bytes that came from outside the kernel: the loader's structures
// and the store's input pack. Every read goes through at(), which never lets a sum overflow.
#pragma once
#include <stdint.h>

namespace boot {

struct ByteView {
  const uint8_t* data = nullptr;
  uint64_t size = 0;

  // The n bytes at offset, or null when they are not all inside the view.
  const uint8_t* at(uint64_t offset, uint64_t n) const {
    if (offset > size || size - offset < n) return nullptr;
    return data + offset;
  }
  bool u32(uint64_t offset, uint32_t* out) const {
    const uint8_t* p = at(offset, 4);
    if (p == nullptr) return false;
    *out = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
    return true;
  }
  bool u64(uint64_t offset, uint64_t* out) const {
    uint32_t low, high;
    if (!u32(offset, &low) || !u32(offset + 4, &high)) return false;
    *out = static_cast<uint64_t>(high) << 32 | low;
    return true;
  }
};

// A view of physical memory the loader points at: empty unless it lies inside the identity
// map's first 4 GiB and above the unmapped null page.
ByteView physical_view(uint64_t address, uint64_t size);

}  // namespace boot
