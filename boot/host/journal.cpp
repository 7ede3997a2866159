#include "boot/host/journal.h"

#include <string.h>

#include "boot/store/checksum.h"

namespace boot {
namespace {

// Keeps the compiler from moving stores across it. The processor keeps stores in order (x86),
// and so does QEMU, for whoever reads the memory, before or after the machine stops.
inline void store_fence() { __asm__ volatile("" : : : "memory"); }

void publish32(uint8_t* p, uint32_t value) {
  store_fence();
  *reinterpret_cast<volatile uint32_t*>(p) = value;
  store_fence();
}

void publish64(uint8_t* p, uint64_t value) {
  store_fence();
  *reinterpret_cast<volatile uint64_t*>(p) = value;
  store_fence();
}

}  // namespace

bool Journal::init(uint8_t* memory, uint64_t size) {
  if (!journal_layout(size, &layout_)) return false;
  memory_ = memory;
  epoch_ = 0;
  end_ = 0;
  put_le64(memory_ + kJournalEpochOffset, 0);
  put_le64(memory_ + kJournalEndedOffset, 0);
  write_journal_layout(memory_, layout_);
  publish64(memory_, kJournalMagic);
  return true;
}

uint64_t Journal::write(uint64_t epoch, uint64_t offset, RecordKind kind, const JournalFile& file) {
  uint8_t* r = half(epoch) + offset;
  const uint32_t name_length = static_cast<uint32_t>(strlen(file.name));
  const uint64_t body = static_cast<uint64_t>(name_length) + file.size;
  const uint64_t size = record_size(name_length, file.size);
  publish32(r + kRecordMagicOffset, 0);  // an older record's magic must not stand over new fields
  write_record_header(r, kind, epoch, file.time, name_length, file.size);
  memcpy(r + kRecordHeaderSize, file.name, name_length);
  if (file.size > 0) memcpy(r + kRecordHeaderSize + name_length, file.data, file.size);
  memset(r + kRecordHeaderSize + body, 0, size - kRecordHeaderSize - body);
  put_le64(r + kRecordBodyChecksumOffset, fletcher64(r + kRecordHeaderSize, body));
  // Where the next record goes, what an older epoch left (a file's bytes that look like a
  // record, even) must read as the end.
  if (offset + size + kRecordHeaderSize <= layout_.half_size) publish32(r + size + kRecordMagicOffset, 0);
  publish32(r + kRecordMagicOffset, kRecordMagic);
  return size;
}

// The session's files and then the record (when there is one) into the other half, then the
// epoch word: the other half becomes the journal in one store.
bool Journal::snapshot(const JournalFile* record, RecordKind kind, SessionFiles files) {
  uint64_t need = record != nullptr ? record_size(strlen(record->name), record->size) : 0;
  JournalFile file;
  for (uint64_t cursor = 0; files.next(files.context, &cursor, &file);) {
    need += record_size(strlen(file.name), file.size);
    if (need > layout_.half_size) return false;
  }
  if (need > layout_.half_size) return false;
  const uint64_t epoch = epoch_ + 1;
  uint64_t offset = 0;
  for (uint64_t cursor = 0; files.next(files.context, &cursor, &file);) {
    offset += write(epoch, offset, RecordKind::Store, file);
  }
  if (record != nullptr) offset += write(epoch, offset, kind, *record);
  publish64(memory_ + kJournalEpochOffset, epoch);
  epoch_ = epoch;
  end_ = offset;
  return true;
}

bool Journal::store(const char* name, const uint8_t* data, uint32_t size, int64_t time, SessionFiles files) {
  if (!ready()) return true;  // nothing leaves this machine
  const JournalFile record = {name, data, size, time};
  const uint64_t need = record_size(strlen(name), size);
  if (need > layout_.half_size - end_) return snapshot(&record, RecordKind::Store, files);
  end_ += write(epoch_, end_, RecordKind::Store, record);
  return true;
}

// A snapshot without the file says it is gone as well as a record would.
bool Journal::remove(const char* name, int64_t time, SessionFiles files) {
  if (!ready()) return true;
  const JournalFile record = {name, nullptr, 0, time};
  const uint64_t need = record_size(strlen(name), 0);
  if (need > layout_.half_size - end_) return snapshot(nullptr, RecordKind::Remove, files);
  end_ += write(epoch_, end_, RecordKind::Remove, record);
  return true;
}

void Journal::end(uint8_t status) {
  if (ready()) publish64(memory_ + kJournalEndedOffset, kJournalEnded | status);
}

}  // namespace boot
