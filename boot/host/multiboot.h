// What the multiboot loader tells the kernel: the RAM, the modules (the first one is the
// store's input pack, the second the script's arguments), the command line, and where its own
// structures lie.
#pragma once
#include <stdint.h>

#include "boot/host/byte_view.h"
#include "boot/host/ranges.h"

namespace boot {

const uint32_t kMultibootLoaderMagic = 0x2BADB002;
const int kCommandLineMax = 1024;

struct BootInfo {
  RangeSet ram;         // usable RAM as the loader's memory map reports it
  RangeSet loader;      // the loader's structures and the modules: in use until shutdown
  ByteView pack;        // the first module, empty when there is none
  ByteView arguments;   // the second module: the script's arguments, each ended by a NUL byte
  char command_line[kCommandLineMax];  // the kernel's command line, "" when none
};

// Reads the loader's information at info_address. False, with a reason, when it cannot be
// used (a wrong magic, no memory information, structures outside memory).
bool read_boot_info(uint32_t magic, uint32_t info_address, BootInfo* out, const char** reason);

}  // namespace boot
