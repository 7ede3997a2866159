// The two containers of records (record.h), little-endian.
//
// The pack: the input files, the boot module the machine's store is filled from.
//    0  u64 magic     "BNSPACK1"
//    8  u32 count     records that follow, one a file (kind store, epoch 0), sorted by name
//   12  u32 zero
//   16  u64 size      bytes of the pack, this header included
//   24  u64 checksum  fletcher64 of bytes 0 to 24
//   32  the records
//
// The journal: shared memory the machine appends a record to as each file is stored or
// removed, which the build machine reads once the machine has stopped, however it stopped.
//    0  u64 magic       "BNJOURN1", written once the rest of the header is
//    8  u64 epoch       the active half is epoch & 1; only the records of this epoch count
//   16  u64 size        bytes of the shared memory
//   24  u64 half_size
//   32  u64 first_half  offset of half 0; half 1 follows it
//   40  u64 checksum    fletcher64 of bytes 16 to 40
//   48  u64 ended       0 while the machine runs; kJournalEnded | its status once it stopped
// When the active half is full, the session's files are written as a snapshot into the other
// half with the next epoch, then the epoch word is written: one aligned store, so at every
// moment the memory holds one whole, consistent journal.
#pragma once
#include <stdint.h>

#include "boot/host/byte_view.h"

namespace boot {

const uint64_t kPackMagic = 0x314B434150534E42ull;     // "BNSPACK1"
const uint64_t kPackHeaderSize = 32;
const uint64_t kPackCountOffset = 8, kPackSizeOffset = 16, kPackChecksumOffset = 24;

const uint64_t kJournalMagic = 0x314E52554F4A4E42ull;  // "BNJOURN1"
const uint64_t kJournalEpochOffset = 8, kJournalSizeOffset = 16, kJournalHalfSizeOffset = 24,
               kJournalFirstHalfOffset = 32, kJournalChecksumOffset = 40, kJournalEndedOffset = 48;
const uint64_t kJournalHeaderSize = 4096;  // a page: the halves start page-aligned
const uint64_t kJournalEnded = 1ull << 32;
// Shared memory sizes: a power of two (a PCI BAR's), at least room for a few files, at most
// what the kernel's page tables for it hold.
const uint64_t kJournalMinSize = 1ull << 20;
const uint64_t kJournalMaxSize = 4ull << 30;

struct JournalLayout {
  uint64_t size;
  uint64_t half_size;
  uint64_t first_half;
};

// The layout of shared memory of this size; false when the size is not one a journal takes.
bool journal_layout(uint64_t size, JournalLayout* out);
bool journal_size_ok(uint64_t size);

// Bytes 16 to 48 of the header (the layout and its checksum).
void write_journal_layout(uint8_t* header, const JournalLayout& layout);

struct JournalState {
  JournalLayout layout;
  uint64_t epoch;
  uint64_t ended;  // as in the header
};

// The header of view (the shared memory as it was left). False when it holds no journal: no
// magic (the machine never set it up), a wrong checksum or a layout that is none.
bool read_journal_header(ByteView view, JournalState* out);

// The pack's header: its record count and size (the records follow it).
void write_pack_header(uint8_t* out, uint32_t count, uint64_t size);
bool read_pack_header(ByteView view, uint32_t* count, uint64_t* size);

}  // namespace boot
