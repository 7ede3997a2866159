// Writes the input files as a pack (boot/store/layout.h), the boot module the machine fills
// its store from.
#pragma once
#include <string>
#include <vector>

#include "boot/store-tool/inputs.h"

namespace boot {

// False, with the reason, when an input cannot be read (or changed size to beyond what the
// store takes) or the pack cannot be written.
bool write_pack(const std::string& path, const std::vector<Input>& files, std::string* error);

}  // namespace boot
