#include "boot/store/layout.h"

#include "boot/store/checksum.h"
#include "boot/store/record.h"

namespace boot {

bool journal_size_ok(uint64_t size) {
  return size >= kJournalMinSize && size <= kJournalMaxSize && (size & (size - 1)) == 0;
}

bool journal_layout(uint64_t size, JournalLayout* out) {
  if (!journal_size_ok(size)) return false;
  out->size = size;
  out->first_half = kJournalHeaderSize;
  out->half_size = (size - kJournalHeaderSize) / 2 / kRecordAlignment * kRecordAlignment;
  return true;
}

void write_journal_layout(uint8_t* header, const JournalLayout& layout) {
  put_le64(header + kJournalSizeOffset, layout.size);
  put_le64(header + kJournalHalfSizeOffset, layout.half_size);
  put_le64(header + kJournalFirstHalfOffset, layout.first_half);
  put_le64(header + kJournalChecksumOffset,
           fletcher64(header + kJournalSizeOffset, kJournalChecksumOffset - kJournalSizeOffset));
}

bool read_journal_header(ByteView view, JournalState* out) {
  const uint8_t* h = view.at(0, kJournalEndedOffset + 8);
  uint64_t magic = 0, checksum = 0, size = 0;
  if (h == nullptr || !view.u64(0, &magic) || magic != kJournalMagic) return false;
  view.u64(kJournalChecksumOffset, &checksum);
  if (checksum != fletcher64(h + kJournalSizeOffset, kJournalChecksumOffset - kJournalSizeOffset)) return false;
  view.u64(kJournalSizeOffset, &size);
  JournalLayout expected;
  if (!journal_layout(size, &expected)) return false;
  view.u64(kJournalHalfSizeOffset, &out->layout.half_size);
  view.u64(kJournalFirstHalfOffset, &out->layout.first_half);
  out->layout.size = size;
  if (out->layout.half_size != expected.half_size || out->layout.first_half != expected.first_half) return false;
  view.u64(kJournalEpochOffset, &out->epoch);
  view.u64(kJournalEndedOffset, &out->ended);
  return true;
}

void write_pack_header(uint8_t* out, uint32_t count, uint64_t size) {
  put_le64(out, kPackMagic);
  put_le32(out + kPackCountOffset, count);
  put_le32(out + kPackCountOffset + 4, 0);
  put_le64(out + kPackSizeOffset, size);
  put_le64(out + kPackChecksumOffset, fletcher64(out, kPackChecksumOffset));
}

bool read_pack_header(ByteView view, uint32_t* count, uint64_t* size) {
  const uint8_t* h = view.at(0, kPackHeaderSize);
  uint64_t magic = 0, checksum = 0;
  if (h == nullptr || !view.u64(0, &magic) || magic != kPackMagic) return false;
  view.u64(kPackChecksumOffset, &checksum);
  if (checksum != fletcher64(h, kPackChecksumOffset)) return false;
  view.u32(kPackCountOffset, count);
  view.u64(kPackSizeOffset, size);
  return *size >= kPackHeaderSize && *size <= view.size;
}

}  // namespace boot
