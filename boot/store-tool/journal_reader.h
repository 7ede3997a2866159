// Reads the journal the machine left in shared memory, however the machine stopped, into the
// session's files as they were last stored. Nothing is taken on trust: every record is
// checked (boot/store/record.h) and every name against the store's rule; what does not check
// is reported and dropped, never applied.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "boot/host/byte_view.h"

namespace boot {

struct SessionFile {
  std::string name;
  const uint8_t* data;  // inside the journal's bytes
  uint32_t size;
  int64_t time;
};

struct JournalReading {
  bool found = false;               // the machine set the journal up
  bool ended = false;               // and said how it stopped:
  uint8_t status = 0;               // with this status
  std::vector<SessionFile> files;   // the files it stored and did not remove, sorted by name
  std::vector<std::string> problems;  // what was dropped and why, one line each
  bool lost = false;                // a stored file is lost: a damaged record, a cut journal
};

// view: the journal file's bytes (it may be shorter than the journal says, when cut).
JournalReading read_journal(ByteView view);

}  // namespace boot
