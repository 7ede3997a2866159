// The host's file store: names to bytes, all of it (the bytes, the names, the index) in
// memory below 4 GiB, since the library sees file addresses as 32 bits. Filled from the boot
// module's archive; the files stored during the session are what leaves the machine at
// shutdown.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "boot/host/allocator.h"
#include "boot/host/byte_view.h"
#include "boot/host/cpio.h"

struct HostFileInfo;

namespace boot {

class Store {
 public:
  static const uint64_t kMaxName = 1023;

  // memory: the allocator whose regions all lie below 4 GiB.
  void init(Allocator* memory) { memory_ = memory; }
  // Adds every regular file of the archive. False, with a reason, when the archive is broken
  // or does not fit.
  bool load_archive(ByteView archive, const char** reason);

  bool lookup(const char* name, HostFileInfo* info) const;
  // Replaces any file of that name; the bytes may lie inside the store itself. False when
  // there is no room (the old file is kept then).
  bool store(const char* name, const void* bytes, uint32_t count);
  bool remove(const char* name);

  int count() const { return count_; }
  const char* name(int i) const;
  // Writes the files stored since boot as one archive to sink; returns how many.
  uint32_t write_back(CpioSink sink) const;
  const Allocator& memory() const { return *memory_; }

 private:
  struct Entry {
    char* name;
    uint8_t* bytes;
    uint32_t size;
    bool stored;  // created or replaced during this session
  };

  // Index of name, or where it would go (with *found false).
  int find(const char* name, bool* found) const;
  void* take(uint64_t size);
  bool grow_index();
  bool retire(uint8_t* bytes);
  void reclaim();

  Allocator* memory_ = nullptr;
  Entry* entries_ = nullptr;  // sorted by name (bytes compared unsigned)
  int count_ = 0;
  int capacity_ = 0;
  uint8_t** retired_ = nullptr;  // bytes of replaced and removed files, released under pressure
  int retired_count_ = 0;
  int retired_capacity_ = 0;
};

}  // namespace boot
