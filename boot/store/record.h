// The store's record: one file stored, or one name removed. Files cross the machine's edge
// as records both ways: the input as a pack of them (the boot module), the session's files as
// a journal of them in shared memory (layout.h has both containers).
//
// A record, little-endian, starting on a multiple of 8:
//    0  u32 magic            "BNRC"; written last, so a record without it was never finished
//    4  u32 kind             1 store, 2 remove
//    8  u64 epoch            the journal half's epoch it belongs to (0 in a pack)
//   16  i64 time             when the file was stored: seconds since 1970, UTC
//   24  u32 name_length      1 to kStoreNameMax
//   28  u32 data_length      0 for a removal
//   32  u64 header_checksum  fletcher64 of bytes 4 to 32
//   40  u64 body_checksum    fletcher64 of the name and data bytes
//   48  the name (no NUL), the data, zeros up to the next multiple of 8
// A writer fills it in this order: the header up to its checksum, the name and data, the
// body checksum, the magic; so a record cut while written shows its name and no magic.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "boot/host/byte_view.h"

namespace boot {

const uint32_t kRecordMagic = 0x43524E42;  // "BNRC"
const uint64_t kRecordHeaderSize = 48;
const uint64_t kRecordAlignment = 8;
const uint64_t kRecordMagicOffset = 0;
const uint64_t kRecordBodyChecksumOffset = 40;

enum class RecordKind : uint32_t { Store = 1, Remove = 2 };

struct Record {
  RecordKind kind;
  uint64_t epoch;
  int64_t time;
  const char* name;  // inside the record: name_length bytes, not NUL-terminated
  uint32_t name_length;
  const uint8_t* data;
  uint32_t data_length;
  uint64_t size;  // the whole record, padding included
};

// Bytes a record of these lengths takes, padding included.
uint64_t record_size(uint64_t name_length, uint64_t data_length);

// The header's fields and their checksum at bytes 4 to 40 of out (not the magic and not the
// body checksum).
void write_record_header(uint8_t* out, RecordKind kind, uint64_t epoch, int64_t time, uint32_t name_length,
                         uint32_t data_length);
void put_le32(uint8_t* out, uint32_t value);
void put_le64(uint8_t* out, uint64_t value);

enum class RecordStep {
  Found,        // a whole record, both checksums right
  End,          // no record here: zeros, no room for a header, or nothing that looks like one
  Unfinished,   // no magic, but the header of a record still being written (name when present)
  Cut,          // the view ends inside the record (name when present)
  Damaged,      // the magic, but a header that does not check: nothing after it can be trusted
  BodyDamaged,  // a right header, a wrong body: out->size steps over it; its file is lost
};

// Reads the record at offset (a multiple of kRecordAlignment) of view; every field is checked
// before it is used. out is filled as far as the step says.
RecordStep read_record(ByteView view, uint64_t offset, Record* out);

}  // namespace boot
