// The lookup entries of the decoder's Huffman tables, shared by the table builder and the
// decoder.
//
// A table has one of three roles, which decides what its entries hold: literal/length,
// distance or code-length codes. One 32-bit entry per index:
//   bits 0-7    bits to consume: the code length plus the extra bits that follow the code
//               (length and distance symbols), at most 28, so bits 5-7 are zero; for a pair of
//               literals both code lengths; for a link, the main-table bits
//   bits 8-11   code length (length and distance codes: where the extra bits begin); for
//               literals the number of literals, 1 or 2; for a link, the index bits of its
//               subtable
//   bit 12      literal (literal/length codes)
//   bit 13      end of block (literal/length codes)
//   bit 14      link to a subtable
//   bit 15      exceptional: a link, the end of block, or a code that fails the stream (symbols
//               286 and 287, distance symbols 30 and 31, codes that no symbol has)
//   bits 16-31  value: the match length base, the distance base, the code-length symbol, or a
//               link's subtable offset; for literals the first literal in bits 16-23 and the
//               second (of a pair) in bits 24-31
// The low main-bits bits of the stream (first bit in bit 0) index the main table; a code
// longer than that lands on a link, whose main bits are consumed like any entry's: its subtable
// is indexed by the bits after them, and its entries hold the rest of the code (their code
// length is the part past the main bits). A literal/length main-table entry holds two literals when the
// index bits hold two whole literal codes: two output bytes for one lookup.
//
// Sizes. Main tables have 2^11 (literal/length), 2^8 (distance) or 2^7 (code-length) entries,
// whatever the longest code. Subtables: one per run of long codes sharing their main-table
// bits, as deep as the run's longest code. The runs whose longest code has length L cover the
// n_L codes of that length (2^(L - B) to a run) plus at most two partial runs, so they take at
// most n_L + 2 x 2^(L - B) entries; summed over L = B + 1 .. 15 that is at most
// n + 2^(17 - B) - 4 for n symbols. Hence kLiteralTableSize and kDistanceTableSize below.
#pragma once
#include <stddef.h>
#include <stdint.h>

namespace bn {
namespace png {
namespace table_entry {

const uint32_t kLiteral = 1u << 12;
const uint32_t kEndOfBlock = 1u << 13;
const uint32_t kLink = 1u << 14;
const uint32_t kExceptional = 1u << 15;
const uint32_t kNoCode = kExceptional;

const uint32_t kLiteralTableBits = 11;
const uint32_t kDistanceTableBits = 8;
const uint32_t kCodeLengthTableBits = 7;

inline uint32_t make(uint32_t value, uint32_t code_length, uint32_t extra_bits, uint32_t flags) {
  return flags | (value << 16) | (code_length << 8) | (code_length + extra_bits);
}
inline uint32_t literal(uint32_t byte, uint32_t code_length) { return kLiteral | (byte << 16) | (1u << 8) | code_length; }
inline uint32_t literal_pair(uint32_t first, uint32_t second, uint32_t bits) {
  return kLiteral | (second << 24) | (first << 16) | (2u << 8) | bits;
}
inline uint32_t link(uint32_t offset, uint32_t sub_bits, uint32_t main_bits) {
  return kExceptional | kLink | (offset << 16) | (sub_bits << 8) | main_bits;
}
// The low byte whole (bits 5-7 are zero): a shift by it needs no masking.
inline uint32_t total_bits(uint32_t e) { return static_cast<uint8_t>(e); }
inline uint32_t code_length(uint32_t e) { return (e >> 8) & 15; }
inline uint32_t literal_count(uint32_t e) { return (e >> 8) & 3; }
inline uint32_t value(uint32_t e) { return e >> 16; }
// The extra bits of a length or distance entry's symbol, from the buffer as it was before the
// entry was consumed. Such an entry has bits 12-15 clear, so bits 8-13 are its code length and
// the shift needs no masking beyond the processor's own (6 bits): one instruction a value less
// in the decoder's match path.
inline uint32_t extra_value(uint64_t buffer_before, uint32_t e) {
  return static_cast<uint32_t>((buffer_before & ((static_cast<uint64_t>(1) << total_bits(e)) - 1)) >> ((e >> 8) & 63));
}

}  // namespace table_entry

// What a table's entries hold.
enum class Role : uint32_t { kCodeLength = 1, kDistance = 2, kLiteral = 3 };

uint32_t main_table_bits(Role role);

// Most entries a table may need for n symbols (see the size bound above).
constexpr size_t lookup_table_size(uint32_t main_bits, size_t n) {
  return (static_cast<size_t>(1) << main_bits) + n + (static_cast<size_t>(1) << (17 - main_bits)) - 4;
}

// The most lengths a dynamic block gives one table: 288 literal/length, 32 distance codes.
const size_t kMaxLiteralSymbols = 288;
const size_t kMaxDistanceSymbols = 32;
const size_t kMaxDecodeSymbols = kMaxLiteralSymbols + kMaxDistanceSymbols;
const size_t kLiteralTableSize = lookup_table_size(table_entry::kLiteralTableBits, kMaxLiteralSymbols);
const size_t kDistanceTableSize = lookup_table_size(table_entry::kDistanceTableBits, kMaxDistanceSymbols);
const size_t kCodeLengthTableSize = static_cast<size_t>(1) << table_entry::kCodeLengthTableBits;

enum class Built { kCode, kEmpty, kInvalid };

// What build_lookup_table is asked for, and what it tells back.
struct TableBuild {
  // In: literal pairs wanted (literal/length tables). They cost a pass over the main table,
  // which pays only when many symbols will be decoded with it; they are made only when the
  // code lengths promise many.
  bool want_pairs = false;
  // In: receives the used symbols in canonical order, when not null.
  uint16_t* symbols = nullptr;
  // Out: the entries written, the number of codes of each length (counts[0]: symbols without
  // a code), and whether the table holds literal pairs.
  size_t used = 0;
  uint32_t counts[16] = {};
  bool pairs = false;
};

// Builds the lookup table for n code lengths (lengths[s] for symbol s, 0 for none) into t, which
// has room for lookup_table_size(main_table_bits(role), n) entries. kInvalid for a length above
// 15 or an over-subscribed code (incomplete codes are kept: their unassigned codes decode as
// kNoCode); kEmpty when every length is 0, the main table then failing every code.
Built build_lookup_table(const uint32_t* lengths, size_t n, Role role, uint32_t* t, TableBuild& build);

struct HuffmanTable;

// The same for a HuffmanTable, which keeps its counts, symbols and lookup table; false, with
// the table not valid, for an invalid code, or an empty one unless allow_empty.
bool build_table_for(const uint32_t* lengths, size_t n, HuffmanTable& table, bool allow_empty, Role role);

}  // namespace png
}  // namespace bn
