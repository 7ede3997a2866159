// The lookup entries of HuffmanTable::fast, shared by the table builder and the decoder.
//
// A table has one of three roles, which decides what its entries hold:
// Inflater::build_huffman_table makes a distance table from up to 32 lengths and a
// literal/length table from more; the decoder's own tables come from build_decode_table with
// their role. One 32-bit entry per index:
//   bits 0-7    bits to consume: the code length plus the extra bits that follow the code
//               (length and distance symbols), at most 28, so bits 5-7 are zero; for a link,
//               the main-table bits
//   bits 8-11   code length; for a link, the index bits of its subtable
//   bit 13      end of block (literal/length codes)
//   bit 14      link to a subtable
//   bit 15      exceptional: a link, the end of block, or a code that fails the stream (symbols
//               286 and 287, distance symbols 30 and 31, codes that no symbol has)
//   bits 16-30  value: the literal byte, the match length base, the distance base, the
//               code-length symbol, or a link's subtable offset
//   bit 31      literal (literal/length codes)
// The low fast_bits bits of the stream (first bit in bit 0) index the main table of
// 2^fast_bits entries; a code longer than fast_bits lands on a link, and its subtable is indexed
// by the next bits and holds entries for the whole code.
//
// Size: 2^B main entries (B = fast_bits: 10, 8 or 7 by role, whatever the longest code)
// plus at most one subtable per code longer than B, each of at most 2^(15 - B) entries: for
// 288 symbols at most 1024 + 288 * 32 entries, for 32 at most 256 + 32 * 128. The builder
// sizes the vector exactly.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "codec/deflate/inflater.h"

namespace bn {
namespace png {
namespace table_entry {

const uint32_t kEndOfBlock = 1u << 13;
const uint32_t kLink = 1u << 14;
const uint32_t kExceptional = 1u << 15;
const uint32_t kLiteral = 1u << 31;
const uint32_t kNoCode = kExceptional;

const uint32_t kLiteralTableBits = 10;
const uint32_t kDistanceTableBits = 8;
const uint32_t kCodeLengthTableBits = 7;

inline uint32_t make(uint32_t value, uint32_t code_length, uint32_t extra_bits, uint32_t flags) {
  return flags | (value << 16) | (code_length << 8) | (code_length + extra_bits);
}
inline uint32_t link(uint32_t offset, uint32_t sub_bits, uint32_t main_bits) {
  return kExceptional | kLink | (offset << 16) | (sub_bits << 8) | main_bits;
}
// The low byte whole (bits 5-7 are zero): a shift by it needs no masking.
inline uint32_t total_bits(uint32_t e) { return static_cast<uint8_t>(e); }
inline uint32_t code_length(uint32_t e) { return (e >> 8) & 15; }
inline uint32_t value(uint32_t e) { return (e >> 16) & 0x7FFF; }
// The extra bits of an entry's symbol, from the buffer as it was before the entry was consumed.
inline uint32_t extra_value(uint64_t buffer_before, uint32_t e) {
  return static_cast<uint32_t>((buffer_before & ((static_cast<uint64_t>(1) << total_bits(e)) - 1)) >> code_length(e));
}

}  // namespace table_entry

// HuffmanTable::fast_role: 0 while no lookup table is built.
enum class Role : uint32_t { kCodeLength = 1, kDistance = 2, kLiteral = 3 };

// The most lengths a dynamic block gives one table (288 literal/length codes).
const size_t kMaxDecodeSymbols = 320;

// Inflater::build_huffman_table for the tables of a dynamic block, with the role given. The
// table keeps counts and the lookup table but no symbols list: the decoder needs only the
// lookup table.
bool build_decode_table(const uint32_t* lengths, size_t n, HuffmanTable& table, bool allow_empty, Role role);

}  // namespace png
}  // namespace bn
