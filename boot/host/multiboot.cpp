#include "boot/host/multiboot.h"

namespace boot {
namespace {

// Multiboot information: flag bits and field offsets.
const uint32_t kHasMemorySizes = 1u << 0;
const uint32_t kHasCommandLine = 1u << 2;
const uint32_t kHasModules = 1u << 3;
const uint32_t kHasMemoryMap = 1u << 6;
const uint64_t kInfoSize = 52;  // up to and including mmap_addr
const uint64_t kFlags = 0, kMemLower = 4, kMemUpper = 8, kCommandLine = 16, kModsCount = 20, kModsAddr = 24,
               kMmapLength = 44, kMmapAddr = 48;
const uint64_t kModuleEntrySize = 16;  // mod_start, mod_end, string, reserved
const uint32_t kMaxModules = 64;
const uint64_t kMaxMemoryMapBytes = 64 * 1024;
const uint64_t kMapEntryMin = 20;  // base, length, type after the size field
const uint32_t kMemoryAvailable = 1;
const uint64_t kPage = 4096;
const uint64_t kNullPageEnd = 4096;
const uint64_t k4GiB = 1ull << 32;

uint64_t page_down(uint64_t a) { return a / kPage * kPage; }
// Near the top of the address space a + kPage - 1 would wrap to a small number; the last page
// boundary is returned instead.
uint64_t page_up(uint64_t a) { return a > ~0ull - kPage ? ~0ull / kPage * kPage : (a + kPage - 1) / kPage * kPage; }

// Marks [address, address + size) as the loader's, pages rounded outwards.
bool keep(BootInfo* out, uint64_t address, uint64_t size) {
  // 0x34 bytes at 0x9500 keep 0x9000 to 0xA000. False means the set is full.
  return out->loader.add(page_down(address), page_up(address + size));
}

// Copies the NUL-terminated string at address (at most max - 1 bytes) and marks it as used.
bool read_string(BootInfo* out, uint32_t address, char* dst, int max) {
  const uint64_t kLongest = 64 * 1024;  // no terminator this far: not a string
  const uint64_t room = k4GiB - address;
  const ByteView v = physical_view(address, room < kLongest ? room : kLongest);
  for (uint64_t n = 0;; n++) {
    const uint8_t* p = v.at(n, 1);
    if (p == nullptr) return false;
    if (*p != 0) continue;
    // Text that is too long is cut, not refused, but all of it is marked: of 1500 characters with
    // max 1024, 1023 are copied and 1501 bytes kept.
    const uint64_t kept = n < static_cast<uint64_t>(max) - 1 ? n : static_cast<uint64_t>(max) - 1;
    for (uint64_t i = 0; i < kept; i++) dst[i] = static_cast<char>(v.data[i]);
    dst[kept] = '\0';
    return keep(out, address, n + 1);
  }
}

bool read_memory_map(const ByteView& info, BootInfo* out) {
  uint32_t length, address;
  if (!info.u32(kMmapLength, &length) || !info.u32(kMmapAddr, &address)) return false;
  if (length > kMaxMemoryMapBytes) return false;
  ByteView map = physical_view(address, length);
  if (map.data == nullptr || !keep(out, address, length)) return false;
  uint64_t offset = 0;
  while (offset < map.size) {
    uint32_t entry_size, type;
    uint64_t base, size;
    // The size field does not count itself, so an entry of 20 moves offset by 24. The minimum
    // keeps the three fields read next inside the entry.
    if (!map.u32(offset, &entry_size) || entry_size < kMapEntryMin || map.at(offset + 4, entry_size) == nullptr) return false;
    if (!map.u64(offset + 4, &base) || !map.u64(offset + 12, &size) || !map.u32(offset + 20, &type)) return false;
    // Entries that are empty or would wrap past 64 bits are skipped; here only a full range set
    // makes the read fail.
    if (type == kMemoryAvailable && size > 0 && base <= ~0ull - size && !out->ram.add(base, base + size)) return false;
    offset += 4 + static_cast<uint64_t>(entry_size);
  }
  return true;
}

// Without a memory map: the two sizes in KiB, below 640 KiB and from 1 MiB up.
bool read_memory_sizes(const ByteView& info, BootInfo* out) {
  uint32_t lower, upper;
  if (!info.u32(kMemLower, &lower) || !info.u32(kMemUpper, &upper)) return false;
  return out->ram.add(0, static_cast<uint64_t>(lower) * 1024) &&
         out->ram.add(1u << 20, (1u << 20) + static_cast<uint64_t>(upper) * 1024);
}

bool read_modules(const ByteView& info, BootInfo* out) {
  uint32_t count, address;
  if (!info.u32(kModsCount, &count) || !info.u32(kModsAddr, &address)) return false;
  if (count == 0) return true;
  if (count > kMaxModules) return false;
  ByteView mods = physical_view(address, count * kModuleEntrySize);
  if (mods.data == nullptr || !keep(out, address, mods.size)) return false;
  for (uint32_t i = 0; i < count; i++) {
    uint32_t start, end;
    if (!mods.u32(i * kModuleEntrySize, &start) || !mods.u32(i * kModuleEntrySize + 4, &end) || end < start) return false;
    ByteView bytes = physical_view(start, end - start);
    if (bytes.data == nullptr && end > start) return false;
    if (!keep(out, start, end - start)) return false;
    if (i == 0) out->pack = bytes;
    if (i == 1) out->arguments = bytes;
  }
  return true;
}

}  // namespace

ByteView physical_view(uint64_t address, uint64_t size) {
  ByteView v;
  // The size is compared with what is left below 4 GiB, not added to address, so a huge size
  // cannot wrap past the test. Callers take null data as a refusal.
  if (address < kNullPageEnd || address >= k4GiB || size > k4GiB - address) return v;
  v.data = reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(address));
  v.size = size;
  return v;
}

bool read_boot_info(uint32_t magic, uint32_t info_address, BootInfo* out, const char** reason) {
  out->command_line[0] = '\0';
  if (magic != kMultibootLoaderMagic) {
    *reason = "not started by a multiboot loader";
    return false;
  }
  ByteView info = physical_view(info_address, kInfoSize);
  uint32_t flags;
  if (!info.u32(kFlags, &flags) || !keep(out, info_address, kInfoSize)) {
    *reason = "the multiboot information lies outside memory";
    return false;
  }
  // The map wins when both flags are set, and a broken map is an error: the two sizes are not
  // tried in its place.
  bool memory_ok = (flags & kHasMemoryMap) ? read_memory_map(info, out)
                   : (flags & kHasMemorySizes) ? read_memory_sizes(info, out) : false;
  if (!memory_ok || out->ram.count() == 0) {
    *reason = "the loader gave no usable memory map";
    return false;
  }
  if ((flags & kHasModules) && !read_modules(info, out)) {
    *reason = "the loader's module list is broken";
    return false;
  }
  uint32_t line;
  // A missing flag or a zero address leaves the empty string set at the start.
  if ((flags & kHasCommandLine) && info.u32(kCommandLine, &line) && line != 0 &&
      !read_string(out, line, out->command_line, kCommandLineMax)) {
    *reason = "the kernel command line lies outside memory";
    return false;
  }
  return true;
}

}  // namespace boot
