// Hooks around the file layer calls that the codec's file entry points make. The test programs
// are linked with --wrap for these names, so a call from the library reaches __wrap_bnfs_*,
// which records it, may fail it on request, and otherwise passes it to the real function.
// Used for what the simulated host cannot produce: a short read, a failing close of a file
// opened for reading, a short write at a chosen write.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

namespace bntest {

struct FileLayerHooks {
  bool record = false;
  std::vector<std::string> calls;  // "fopen rb", "fseek 0 2", "ftell", "fread 73", "fclose", "fwrite 8"
  int fail_fopen = 0;        // the nth fopen from now returns null (0: none)
  int fail_fseek = 0;        // the nth fseek returns -1
  bool ftell_negative = false;
  bool short_fread = false;  // fread delivers one item less than asked
  bool fail_fclose = false;  // fclose closes, then reports -1
  int short_fwrite = 0;      // the nth fwrite writes nothing and returns 0
  int fseeks = 0;
  int fopens = 0;
  int fwrites = 0;
};

FileLayerHooks& hooks();
void reset_hooks();

}  // namespace bntest
