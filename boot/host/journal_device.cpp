#include "boot/host/journal_device.h"

#include "boot/kernel/paging.h"
#include "boot/kernel/pci.h"

namespace boot {
namespace {

const uint16_t kVendorRedHat = 0x1AF4, kDeviceIvshmem = 0x1110;
const int kSharedMemoryBar = 2;
const uint64_t k2MiB = 2ull << 20;  // the page size of the mapping
const uint64_t k4GiB = 1ull << 32;

}  // namespace

JournalDevice open_journal_device(const RangeSet& ram, Journal* journal, const char** reason) {
  PciDevice f;
  if (!pci_find(kVendorRedHat, kDeviceIvshmem, &f)) return JournalDevice::Missing;
  PciBar bar;
  if (!pci_bar64(f, kSharedMemoryBar, &bar) || !journal_size_ok(bar.size)) {
    *reason = "the journal's shared memory is not a 64-bit BAR of 1 MiB to 4 GiB, a power of two";
    return JournalDevice::Unusable;
  }
  if (bar.address == 0) {
    uint64_t top = k4GiB;
    for (int i = 0; i < ram.count(); i++) top = ram[i].end > top ? ram[i].end : top;
    bar.address = (top + bar.size - 1) / bar.size * bar.size;
    pci_set_bar64(f, kSharedMemoryBar, bar.address);
  } else {
    pci_enable_memory(f);
  }
  const uint64_t begin = bar.address / k2MiB * k2MiB, end = (bar.address + bar.size + k2MiB - 1) / k2MiB * k2MiB;
  if (!map_device_memory(begin, end)) {
    *reason = "the journal's shared memory lies where the page tables cannot map it";
    return JournalDevice::Unusable;
  }
  journal->init(reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(bar.address)), bar.size);
  return JournalDevice::Ready;
}

}  // namespace boot
