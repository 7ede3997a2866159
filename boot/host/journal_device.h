// The journal's shared memory: QEMU's ivshmem-plain device over a file of the build machine
// (boot/run sets it up), found on the PCI bus, its memory BAR mapped into the identity map
// wherever the firmware put it (or placed above the RAM when the firmware did not).
#pragma once

#include "boot/host/journal.h"
#include "boot/host/ranges.h"

namespace boot {

enum class JournalDevice { Missing, Ready, Unusable };

// Sets up journal on the device's memory. ram: the machine's RAM, which a placed BAR stays
// above. Unusable comes with a reason.
JournalDevice open_journal_device(const RangeSet& ram, Journal* journal, const char** reason);

}  // namespace boot
