// The lookup entries of HuffmanTable::fast, shared by the table builder and the decoder.
//
// One 32-bit entry per index; one layout serves the literal/length, distance and code-length
// codes:
//   bits 0-3    code length in bits; for a subtable link, the main-table bits (fast_bits)
//   bits 4-7    extra bits after the code: length extra for symbols 257..285, distance extra for
//               symbols 0..29; for a link, the index bits of its subtable
//   bits 8-22   base value: match length for symbols 257..285, distance for symbols 0..29 (so
//               the same entry serves a distance table); for a link, the subtable's offset
//   bits 23-31  symbol; kLinkSymbol for a link, kNoCodeSymbol where no code is assigned
// The low fast_bits bits of the stream (first bit in bit 0) index the main table of
// 2^fast_bits entries. A code longer than fast_bits lands on a link; its subtable is indexed by
// the next bits and holds entries whose length is the whole code's. Every entry of a table whose
// code is incomplete that no code reaches holds kNoCodeSymbol.
//
// Size: 2^B main entries (B = fast_bits, at most kLiteralTableBits) plus at most one subtable
// per code longer than B, each of at most 2^(15 - B) entries: for 288 symbols and B = 11 at most
// 2048 + 288 * 16 entries; the builder sizes the vector exactly.
#pragma once
#include <stdint.h>

namespace bn {
namespace png {
namespace table_entry {

const uint32_t kLinkSymbol = 510;
const uint32_t kNoCodeSymbol = 511;
const uint32_t kSymbolShift = 23;
// Entries below this are literals (symbol < 256).
const uint32_t kFirstNonLiteral = 256u << kSymbolShift;

// Main-table bits by table role, chosen from the number of symbols.
const uint32_t kLiteralTableBits = 11;
const uint32_t kDistanceTableBits = 8;
const uint32_t kCodeLengthTableBits = 7;

inline uint32_t make(uint32_t symbol, uint32_t length, uint32_t extra, uint32_t base) {
  return (symbol << kSymbolShift) | (base << 8) | (extra << 4) | length;
}
inline uint32_t symbol(uint32_t e) { return e >> kSymbolShift; }
inline uint32_t length(uint32_t e) { return e & 15; }
inline uint32_t extra(uint32_t e) { return (e >> 4) & 15; }
inline uint32_t base(uint32_t e) { return (e >> 8) & 0x7FFF; }

}  // namespace table_entry
}  // namespace png
}  // namespace bn
