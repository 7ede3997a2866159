#include "boot/store/record.h"

#include "boot/store/checksum.h"
#include "boot/store/name_rule.h"

namespace boot {
namespace {

const uint64_t kKindOffset = 4, kEpochOffset = 8, kTimeOffset = 16, kNameLengthOffset = 24, kDataLengthOffset = 28,
               kHeaderChecksumOffset = 32;

// The header's fields, when its checksum holds and its lengths can be a record's.
bool read_header(const uint8_t* h, Record* out) {
  const ByteView v = {h, kRecordHeaderSize};
  uint32_t kind = 0, name_length = 0, data_length = 0;
  uint64_t epoch = 0, time = 0, checksum = 0;
  v.u32(kKindOffset, &kind);
  v.u64(kEpochOffset, &epoch);
  v.u64(kTimeOffset, &time);
  v.u32(kNameLengthOffset, &name_length);
  v.u32(kDataLengthOffset, &data_length);
  v.u64(kHeaderChecksumOffset, &checksum);
  if (checksum != fletcher64(h + kKindOffset, kHeaderChecksumOffset - kKindOffset)) return false;
  if (kind != static_cast<uint32_t>(RecordKind::Store) && kind != static_cast<uint32_t>(RecordKind::Remove)) return false;
  if (name_length == 0 || name_length > kStoreNameMax) return false;
  if (kind == static_cast<uint32_t>(RecordKind::Remove) && data_length != 0) return false;
  out->kind = static_cast<RecordKind>(kind);
  out->epoch = epoch;
  out->time = static_cast<int64_t>(time);
  out->name_length = name_length;
  out->data_length = data_length;
  out->size = record_size(name_length, data_length);
  out->name = nullptr;
  out->data = nullptr;
  return true;
}

}  // namespace

uint64_t record_size(uint64_t name_length, uint64_t data_length) {
  const uint64_t body = name_length + data_length;  // both below 2^32: no overflow
  return kRecordHeaderSize + (body + kRecordAlignment - 1) / kRecordAlignment * kRecordAlignment;
}

void put_le32(uint8_t* out, uint32_t value) {
  for (int i = 0; i < 4; i++) out[i] = static_cast<uint8_t>(value >> (8 * i));
}

void put_le64(uint8_t* out, uint64_t value) {
  for (int i = 0; i < 8; i++) out[i] = static_cast<uint8_t>(value >> (8 * i));
}

void write_record_header(uint8_t* out, RecordKind kind, uint64_t epoch, int64_t time, uint32_t name_length,
                         uint32_t data_length) {
  put_le32(out + kKindOffset, static_cast<uint32_t>(kind));
  put_le64(out + kEpochOffset, epoch);
  put_le64(out + kTimeOffset, static_cast<uint64_t>(time));
  put_le32(out + kNameLengthOffset, name_length);
  put_le32(out + kDataLengthOffset, data_length);
  put_le64(out + kHeaderChecksumOffset, fletcher64(out + kKindOffset, kHeaderChecksumOffset - kKindOffset));
}

RecordStep read_record(ByteView view, uint64_t offset, Record* out) {
  // No room for a header: a writer never starts a record there.
  const uint8_t* h = view.at(offset, kRecordHeaderSize);
  if (h == nullptr) return RecordStep::End;
  uint32_t magic = 0;
  view.u32(offset + kRecordMagicOffset, &magic);
  const bool published = magic == kRecordMagic;
  if (!read_header(h, out)) return published ? RecordStep::Damaged : RecordStep::End;
  const uint8_t* name = view.at(offset + kRecordHeaderSize, out->name_length);
  if (name != nullptr) out->name = reinterpret_cast<const char*>(name);
  if (!published) return RecordStep::Unfinished;
  const uint8_t* body = view.at(offset + kRecordHeaderSize, out->size - kRecordHeaderSize);
  if (body == nullptr) return RecordStep::Cut;
  uint64_t checksum = 0;
  view.u64(offset + kRecordBodyChecksumOffset, &checksum);
  const uint64_t length = static_cast<uint64_t>(out->name_length) + out->data_length;
  if (checksum != fletcher64(body, length)) return RecordStep::BodyDamaged;
  for (uint64_t i = length; i < out->size - kRecordHeaderSize; i++) {
    if (body[i] != 0) return RecordStep::BodyDamaged;  // the padding is zeros
  }
  out->data = body + out->name_length;
  return RecordStep::Found;
}

}  // namespace boot
