/*
 * Reads and writes cpio archives as a sequence of hexadecimal headers, names and bodies, with zero
 * padding to 4 bytes. The reader walks a bounded view, one entry a call, and hands out pointers
 * into the archive, which must outlive the entries. The writer pushes each piece to the sink as it
 * goes, so the caller writes its files first and the trailer last.
 */
#include "boot/host/cpio.h"

#include "boot/kernel/libc.h"

namespace boot {
namespace {

const uint64_t kHeaderSize = 110;
const int kFieldCount = 13;
const int kFieldMode = 1, kFieldFileSize = 6, kFieldNameSize = 11;
const uint32_t kTypeMask = 0170000, kTypeRegular = 0100000;
const uint32_t kWrittenMode = 0100644;
const uint64_t kMaxName = 4096;
const char kTrailer[] = "TRAILER!!!";
const uint8_t kZeros[4] = {0, 0, 0, 0};

// Rounds up to a multiple of 4: 115 gives 116, and 116 stays.
uint64_t pad4(uint64_t n) { return (n + 3) & ~3ull; }

// Takes exactly eight digits, which fill 32 bits without overflow. On a bad digit out is left
// unwritten.
bool hex_field(const uint8_t* p, uint32_t* out) {
  uint32_t v = 0;
  for (int i = 0; i < 8; i++) {
    const uint8_t c = p[i];
    uint32_t d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else return false;
    v = v << 4 | d;
  }
  *out = v;
  return true;
}

void put_hex(char* p, uint32_t v) {
  for (int i = 7; i >= 0; i--) {
    p[i] = "0123456789abcdef"[v & 15];
    v >>= 4;
  }
}

void write_header(CpioSink sink, uint32_t index, uint32_t mode, uint32_t size, const char* name, uint64_t name_size) {
  char header[kHeaderSize];
  memcpy(header, "070701", 6);
  const uint32_t fields[kFieldCount] = {index, mode, 0, 0, 1, 0, size, 0, 0, 0, 0, static_cast<uint32_t>(name_size), 0};
  for (int i = 0; i < kFieldCount; i++) put_hex(header + 6 + 8 * i, fields[i]);
  sink(header, kHeaderSize);
  sink(name, name_size);
  // Header and name are padded together, not the name alone: the trailer's 110 + 11 = 121 bytes
  // take 3 zeros to reach 124.
  sink(kZeros, pad4(kHeaderSize + name_size) - (kHeaderSize + name_size));
}

}  // namespace

CpioStep CpioReader::next(CpioEntry* entry) {
  const uint8_t* h = archive_.at(offset_, kHeaderSize);
  if (h == nullptr || (memcmp(h, "070701", 6) != 0 && memcmp(h, "070702", 6) != 0)) return CpioStep::Broken;
  uint32_t fields[kFieldCount];
  for (int i = 0; i < kFieldCount; i++) {
    if (!hex_field(h + 6 + 8 * i, &fields[i])) return CpioStep::Broken;
  }
  const uint64_t name_size = fields[kFieldNameSize];
  const uint64_t size = fields[kFieldFileSize];
  if (name_size == 0 || name_size > kMaxName) return CpioStep::Broken;
  const uint8_t* name = archive_.at(offset_ + kHeaderSize, name_size);
  // The name must end in its one NUL, so that name_length agrees with strlen.
  if (name == nullptr || name[name_size - 1] != 0 || memchr(name, 0, name_size - 1) != nullptr) return CpioStep::Broken;
  const uint64_t body = pad4(offset_ + kHeaderSize + name_size);
  const uint8_t* data = archive_.at(body, size);
  if (data == nullptr) return CpioStep::Broken;
  // The offset stays put at the trailer, so a further call answers End again.
  if (name_size == sizeof(kTrailer) && memcmp(name, kTrailer, sizeof(kTrailer)) == 0) return CpioStep::End;
  entry->name = reinterpret_cast<const char*>(name);
  entry->name_length = name_size - 1;
  entry->data = data;
  entry->size = size;
  entry->regular = (fields[kFieldMode] & kTypeMask) == kTypeRegular;
  // Keeps offset_ a multiple of 4, which the next header's padding relies on.
  offset_ = pad4(body + size);
  return CpioStep::Entry;
}

void cpio_write_file(CpioSink sink, uint32_t index, const char* name, const uint8_t* data, uint32_t size) {
  write_header(sink, index, kWrittenMode, size, name, strlen(name) + 1);
  sink(data, size);
  sink(kZeros, pad4(size) - size);
}

void cpio_write_trailer(CpioSink sink, uint32_t index) {
  write_header(sink, index, 0, 0, kTrailer, sizeof(kTrailer));
}

}  // namespace boot
