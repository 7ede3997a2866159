// The kernel command line: the kernel's own name (as multiboot loaders put it first), then
// QEMU's -append, words of the form key=value.
//   script=NAME   run the store's file NAME instead of the console, then shut down
//   heap=SIZE     bytes for the library's allocator (K, M, G suffixes)
//   store=SIZE    bytes for the file store, below 4 GiB
//   console=lf    end console lines with LF alone (the output is no terminal); CR LF otherwise
// Other keys are kept for the session to read.
#pragma once
#include <stdint.h>

namespace boot {

class Options {
 public:
  static const int kMaxWords = 16;
  static const int kMaxText = 256;

  // Skips the first word; false when a later word is not key=value or is too long.
  bool parse(const char* line);
  // The value of key, or null.
  const char* get(const char* key) const;
  // The value of key as a size; *ok false when it is there but not a size.
  uint64_t size(const char* key, uint64_t fallback, bool* ok) const;

 private:
  char keys_[kMaxWords][kMaxText];
  char values_[kMaxWords][kMaxText];
  int count_ = 0;
};

// "123", "64K", "16M", "2G" (powers of 1024); false for anything else and for overflow.
bool parse_size(const char* text, uint64_t* out);

}  // namespace boot
