// The cpio "newc" archive format (070701): how the store arrives as a boot module and how
// the files written during a session leave the machine.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "boot/host/byte_view.h"

namespace boot {

struct CpioEntry {
  const char* name;  // NUL-terminated inside the archive
  uint64_t name_length;
  const uint8_t* data;
  uint64_t size;
  bool regular;  // a regular file (directories and the rest are skipped by the store)
};

enum class CpioStep { Entry, End, Broken };

class CpioReader {
 public:
  explicit CpioReader(ByteView archive) : archive_(archive) {}
  // The next entry; End at the trailer; Broken when a header, name or body does not fit or
  // is malformed.
  CpioStep next(CpioEntry* entry);

 private:
  ByteView archive_;
  uint64_t offset_ = 0;
};

// Where written archive bytes go.
typedef void (*CpioSink)(const void* bytes, size_t count);

void cpio_write_file(CpioSink sink, uint32_t index, const char* name, const uint8_t* data, uint32_t size);
void cpio_write_trailer(CpioSink sink, uint32_t index);

}  // namespace boot
