// Puts the session's files into the output folder: each written under a temporary name in its
// own folder, dated with the time it was stored, then renamed over its name, so a file there
// is always whole. Folders on the way are made as needed and never entered through a symbolic
// link; nothing this session did not write is touched.
#pragma once
#include <string>
#include <vector>

#include "boot/store-tool/journal_reader.h"

namespace boot {

struct OutputResult {
  int written = 0;
  std::vector<std::string> problems;  // a file that could not be written, and why
};

// Prints a progress line about once a second when the writing takes longer than a second.
OutputResult write_output(const std::string& folder, const std::vector<SessionFile>& files);

}  // namespace boot
