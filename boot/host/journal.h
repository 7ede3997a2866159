// The journal writer: the session's store changes appended as records to the shared memory
// the build machine reads once the machine has stopped (boot/store/layout.h has the layout).
// A record is written whole before its magic, and a snapshot whole before the epoch word that
// makes it the journal, so the memory holds a consistent journal at every moment: whatever
// ends the machine, the build machine finds each file as it was last stored, or not at all.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "boot/store/layout.h"
#include "boot/store/record.h"

namespace boot {

struct JournalFile {
  const char* name;
  const uint8_t* data;
  uint32_t size;
  int64_t time;
};

// The files a snapshot must hold (the session's files but the one being stored or removed):
// next fills *file with the file at *cursor (0 first), moves the cursor on and answers true,
// or answers false after the last.
struct SessionFiles {
  bool (*next)(const void* context, uint64_t* cursor, JournalFile* file);
  const void* context;
};

class Journal {
 public:
  // The shared memory, all zeros; writes the header. False, nothing written, when size is none
  // a journal takes (layout.h).
  bool init(uint8_t* memory, uint64_t size);
  bool ready() const { return memory_ != nullptr; }
  // The largest the session's files can be in all (one half).
  uint64_t capacity() const { return layout_.half_size; }

  // Appends the record. When the active half has no room, writes files and then the record
  // into the other half and makes that the journal. False, and the journal as it was, when
  // even that does not fit.
  bool store(const char* name, const uint8_t* data, uint32_t size, int64_t time, SessionFiles files);
  bool remove(const char* name, int64_t time, SessionFiles files);
  // Says the machine stopped with this status.
  void end(uint8_t status);

 private:
  uint8_t* half(uint64_t epoch) const { return memory_ + layout_.first_half + (epoch & 1) * layout_.half_size; }
  // Writes one record at offset of the half of epoch; returns its size.
  uint64_t write(uint64_t epoch, uint64_t offset, RecordKind kind, const JournalFile& file);
  bool snapshot(const JournalFile* record, RecordKind kind, SessionFiles files);

  uint8_t* memory_ = nullptr;
  JournalLayout layout_ = {};
  uint64_t epoch_ = 0;
  uint64_t end_ = 0;  // where the next record goes in the active half
};

}  // namespace boot
