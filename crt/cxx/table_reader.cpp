#include "crt/cxx/table_reader.h"

namespace bn {
namespace cxx {

namespace {
const int kLebMaxShift = 63;  // a 64-bit value: ten groups of seven bits at most
}

uint64_t TableReader::load(uint64_t n) {
  if (!available(n)) {
    ok_ = false;
    return 0;
  }
  uint64_t v = 0;
  __builtin_memcpy(&v, reinterpret_cast<const void*>(position_), n);  // little-endian
  position_ += n;
  return v;
}

uint64_t TableReader::uleb128() {
  uint64_t v = 0;
  for (int shift = 0;; shift += 7) {
    uint8_t byte = u8();
    if (!ok_ || shift > kLebMaxShift) {
      ok_ = false;
      return 0;
    }
    v |= static_cast<uint64_t>(byte & 0x7f) << shift;
    if ((byte & 0x80) == 0) return v;
  }
}

int64_t TableReader::sleb128() {
  uint64_t v = 0;
  for (int shift = 0;; shift += 7) {
    uint8_t byte = u8();
    if (!ok_ || shift > kLebMaxShift) {
      ok_ = false;
      return 0;
    }
    v |= static_cast<uint64_t>(byte & 0x7f) << shift;
    if ((byte & 0x80) == 0) {
      if ((byte & 0x40) != 0 && shift + 7 < 64) v |= ~UINT64_C(0) << (shift + 7);  // sign
      return static_cast<int64_t>(v);
    }
  }
}

void TableReader::skip(uint64_t n) {
  if (!available(n)) {
    ok_ = false;
    return;
  }
  position_ += n;
}

void TableReader::seek(uint64_t address) {
  if (address < begin_ || address > end_) {
    ok_ = false;
    return;
  }
  position_ = address;
}

TableReader TableReader::take(uint64_t n) {
  if (!available(n)) {
    ok_ = false;
    return TableReader();
  }
  TableReader part(position_, position_ + n);
  position_ += n;
  return part;
}

uint64_t encoded_size(uint8_t encoding) {
  switch (encoding & kPeFormMask) {
    case kPeAbsolute:
    case kPeUdata8:
    case kPeSdata8: return 8;
    case kPeUdata2:
    case kPeSdata2: return 2;
    case kPeUdata4:
    case kPeSdata4: return 4;
    default: return 0;
  }
}

uint64_t TableReader::encoded(uint8_t encoding, const PointerBases& bases) {
  uint64_t field = position_;
  if ((encoding & kPeRelativeMask) == kPeAligned) {
    uint64_t aligned = (position_ + 7) & ~UINT64_C(7);
    seek(aligned);
    field = position_;
  }
  uint64_t v;
  switch (encoding & kPeFormMask) {
    case kPeAbsolute:
    case kPeUdata8:
    case kPeSdata8: v = u64(); break;
    case kPeUleb128: v = uleb128(); break;
    case kPeSleb128: v = static_cast<uint64_t>(sleb128()); break;
    case kPeUdata2: v = u16(); break;
    case kPeSdata2: v = static_cast<uint64_t>(static_cast<int64_t>(static_cast<int16_t>(u16()))); break;
    case kPeUdata4: v = u32(); break;
    case kPeSdata4: v = static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(u32()))); break;
    default: ok_ = false; return 0;
  }
  if (!ok_) return 0;
  switch (encoding & kPeRelativeMask) {
    case 0:
    case kPeAligned: break;
    case kPePcrel: v += field; break;
    case kPeTextrel: v += bases.text; break;
    case kPeDatarel: v += bases.data; break;
    case kPeFuncrel: v += bases.function; break;
    default: ok_ = false; return 0;
  }
  // An indirect value is the address of the pointer (a GOT slot the linker filled), not table
  // data: it is read as program memory.
  if ((encoding & kPeIndirect) != 0 && v != 0) __builtin_memcpy(&v, reinterpret_cast<const void*>(v), 8);
  return v;
}

}  // namespace cxx
}  // namespace bn
