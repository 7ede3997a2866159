// Reading the unwind tables (.eh_frame, .eh_frame_hdr, the language-specific data): every load
// goes through available(), within the extent the reader was made for; a read past it marks
// the reader failed and answers 0, so a walk over a broken table ends instead of straying.
#pragma once
#include <stdint.h>

namespace bn {
namespace cxx {

// Pointer encodings (DW_EH_PE_*): the low nibble the value's form, the next three bits what
// it is relative to, the top bit an indirection through the address read.
const uint8_t kPeAbsolute = 0x00;
const uint8_t kPeUleb128 = 0x01;
const uint8_t kPeUdata2 = 0x02;
const uint8_t kPeUdata4 = 0x03;
const uint8_t kPeUdata8 = 0x04;
const uint8_t kPeSleb128 = 0x09;
const uint8_t kPeSdata2 = 0x0a;
const uint8_t kPeSdata4 = 0x0b;
const uint8_t kPeSdata8 = 0x0c;
const uint8_t kPeFormMask = 0x0f;
const uint8_t kPePcrel = 0x10;
const uint8_t kPeTextrel = 0x20;
const uint8_t kPeDatarel = 0x30;
const uint8_t kPeFuncrel = 0x40;
const uint8_t kPeAligned = 0x50;
const uint8_t kPeRelativeMask = 0x70;
const uint8_t kPeIndirect = 0x80;
const uint8_t kPeOmit = 0xff;

// What the relative encodings add (0 where a table has no such base).
struct PointerBases {
  uint64_t text = 0;
  uint64_t data = 0;
  uint64_t function = 0;
};

class TableReader {
 public:
  TableReader() = default;
  TableReader(uint64_t begin, uint64_t end) : begin_(begin), position_(begin), end_(end), ok_(begin <= end) {}

  bool ok() const { return ok_; }
  uint64_t position() const { return position_; }
  uint64_t end() const { return end_; }
  bool at_end() const { return !ok_ || position_ == end_; }
  bool available(uint64_t n) const { return ok_ && end_ - position_ >= n; }
  void fail() { ok_ = false; }

  uint8_t u8() { return static_cast<uint8_t>(load(1)); }
  uint16_t u16() { return static_cast<uint16_t>(load(2)); }
  uint32_t u32() { return static_cast<uint32_t>(load(4)); }
  uint64_t u64() { return load(8); }
  uint64_t uleb128();
  int64_t sleb128();
  void skip(uint64_t n);
  // Moves to an address inside the extent (a table's offset, a branch).
  void seek(uint64_t address);
  // A reader over the next n bytes; this one moves past them.
  TableReader take(uint64_t n);
  // A value in the given encoding; false (and failed) for encodings no compiler emits.
  uint64_t encoded(uint8_t encoding, const PointerBases& bases);

 private:
  uint64_t load(uint64_t n);

  uint64_t begin_ = 0;
  uint64_t position_ = 0;
  uint64_t end_ = 0;
  bool ok_ = false;
};

// The size of a fixed-size encoding's value, 0 for the variable ones.
uint64_t encoded_size(uint8_t encoding);

}  // namespace cxx
}  // namespace bn
