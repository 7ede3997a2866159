// The host's file store: names to bytes, all of it (the bytes, the names, the index) in
// memory below 4 GiB, since the library sees file addresses as 32 bits. Filled from the boot
// module's pack of input files; every file the session stores or removes is recorded in the
// journal as it happens, which is how the session's files leave the machine.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "boot/host/allocator.h"
#include "boot/host/byte_view.h"
#include "boot/host/journal.h"

struct HostFileInfo;

namespace boot {

class Store {
 public:
  // memory: the allocator whose regions all lie below 4 GiB. journal: where the session's
  // changes go (null: nowhere). clock: the time now, in seconds since 1970, UTC.
  void init(Allocator* memory, Journal* journal, int64_t (*clock)());
  // Adds every file of the pack. False, with a reason, when the pack is broken, names a file
  // the store refuses, or does not fit.
  bool load_pack(ByteView pack, const char** reason);

  // Null when a file may be stored under name (replacing one of that name is fine); otherwise
  // why not: the name's spelling (boot/store/name_rule.h), or a file and a folder that would
  // share it ("a" beside "a/b", whichever comes second).
  const char* refusal(const char* name) const;
  // "./x" finds the file x.
  bool lookup(const char* name, HostFileInfo* info) const;
  // Replaces any file of that name; the bytes may lie inside the store itself. The file is
  // dated now, or, when the bytes are those of a stored file (a rename), with that file's
  // date. False when the name is refused or there is no room in the store or the journal
  // (the old file is kept then).
  bool store(const char* name, const void* bytes, uint32_t count);
  bool remove(const char* name);

  int count() const { return count_; }
  const char* name(int i) const;
  const Allocator& memory() const { return *memory_; }

 private:
  struct Entry {
    char* name;
    uint8_t* bytes;
    uint32_t size;
    int64_t time;  // when it was stored, or the input file's date
    bool stored;   // created or replaced during this session
  };
  struct Except {
    const Store* store;
    int index;  // the entry a snapshot leaves out, or -1
  };

  // The first entry not below the length bytes of key (entries with that prefix follow it).
  int lower_bound(const char* key, size_t length) const;
  bool has_prefix(int i, const char* key, size_t length) const;
  bool is_file(const char* key, size_t length) const;
  // Index of name, or where it would go (with *found false).
  int find(const char* name, bool* found) const;
  int64_t date_of(const void* bytes, uint32_t count) const;
  bool put(const char* name, const void* bytes, uint32_t count, int64_t time, bool session);
  static bool next_session_file(const void* context, uint64_t* cursor, JournalFile* file);
  void* take(uint64_t size);
  bool grow_index();
  bool retire(uint8_t* bytes);
  void reclaim();

  Allocator* memory_ = nullptr;
  Journal* journal_ = nullptr;
  int64_t (*clock_)() = nullptr;
  Entry* entries_ = nullptr;  // sorted by name (bytes compared unsigned)
  int count_ = 0;
  int capacity_ = 0;
  uint8_t** retired_ = nullptr;  // bytes of replaced and removed files, released under pressure
  int retired_count_ = 0;
  int retired_capacity_ = 0;
};

}  // namespace boot
