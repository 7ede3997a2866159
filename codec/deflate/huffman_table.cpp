// Canonical Huffman tables: counts and symbols as the format defines them, and beside them the
// lookup table the decoder uses (entry layout and size bound in decode_table.h).
#include "codec/deflate/decode_table.h"
#include "codec/deflate/inflater.h"
#include "crt/string.h"

namespace bn {
namespace png {

namespace {

using namespace table_entry;

// The n low bits of code (n = 1..16) in reverse order: codes are sent most significant bit
// first, the table is indexed by the bits as they arrive.
uint32_t reverse_bits(uint32_t code, uint32_t n) {
  uint32_t x = code;
  x = ((x & 0x5555) << 1) | ((x >> 1) & 0x5555);
  x = ((x & 0x3333) << 2) | ((x >> 2) & 0x3333);
  x = ((x & 0x0F0F) << 4) | ((x >> 4) & 0x0F0F);
  x = ((x & 0x00FF) << 8) | ((x >> 8) & 0x00FF);
  return x >> (16 - n);
}

uint32_t entry_for(Role role, uint32_t s, uint32_t len) {
  switch (role) {
    case Role::kCodeLength:
      return make(s, len, 0, 0);
    case Role::kDistance:
      if (s <= 29) return make(kDistanceBase[s], len, kDistanceExtra[s], 0);
      return make(0, len, 0, kExceptional);
    case Role::kLiteral:
      break;
  }
  if (s < 256) return literal(s, len);
  if (s == 256) return make(0, len, 0, kExceptional | kEndOfBlock);
  if (s <= 285) return make(kLengthBase[s - 257], len, kLengthExtra[s - 257], 0);
  return make(0, len, 0, kExceptional);
}

// A literal code short enough to begin a pair: its index bits (reversed code) and its entry.
struct ShortLiteral {
  uint32_t index;
  uint32_t length;
  uint32_t entry;
};

// Main-table entries whose index bits hold two whole literal codes become pairs. The entries of
// a first code c of length l are those whose low l bits are c's index bits, and the next bits j
// decide the second code: it is the single-code entry for index j, if its code fits in the
// main_bits - l bits left. Those entries are read from a copy of the table's low part, made
// before any pair is written; branch-free, since whether an entry pairs up follows the data.
void pair_literals(uint32_t* t, uint32_t main_bits, const ShortLiteral* shorts, size_t count, uint32_t shortest) {
  uint32_t single[1u << (kLiteralTableBits - 1)];
  const uint32_t low = 1u << (main_bits - shortest);
  for (uint32_t j = 0; j < low; j++) single[j] = t[j];
  for (size_t k = 0; k < count; k++) {
    const ShortLiteral& first = shorts[k];
    const uint32_t room = main_bits - first.length;
    for (uint32_t j = 0; j < (1u << room); j++) {
      const uint32_t e2 = single[j];
      const bool pair = (e2 & kLiteral) != 0 && total_bits(e2) <= room;
      // The first entry with the second literal in bits 24-31, a count of 2 and both lengths.
      const uint32_t p = first.entry + ((e2 & 0x00FF0000u) << 8) + (1u << 8) + total_bits(e2);
      t[first.index | (j << first.length)] = pair ? p : first.entry;
    }
  }
}

// Fills t from the counts and the symbols in canonical order (a code that passed the
// over-subscription test), with literal pairs when shortest (the shortest literal code's length)
// is not 0; answers the entries used.
size_t fill_lookup_table(uint32_t* t, Role role, const uint32_t counts[16], uint32_t max_length,
                         const uint16_t* symbols, uint32_t shortest) {
  const bool pairs = shortest != 0;
  const uint32_t main_bits = main_table_bits(role);
  const uint32_t main_size = 1u << main_bits;

  // Codes up to main_bits: the table for length len is built in its first 2^len entries and
  // doubled (copied onto its upper half) before the codes of length len + 1 go in, which
  // repeats every shorter code under all its continuations.
  t[0] = kNoCode;
  t[1] = kNoCode;
  uint32_t filled = 2;
  uint32_t code = 0;
  size_t index = 0;
  uint32_t len = 1;
  // Literal codes that leave room for the shortest literal code after them begin pairs.
  ShortLiteral shorts[256];
  size_t short_count = 0;
  for (; len <= main_bits && len <= max_length; len++) {
    if (len > 1) {
      bn_memcpy(t + filled, t, filled * sizeof(uint32_t));
      filled *= 2;
    }
    for (uint32_t k = 0; k < counts[len]; k++, code++, index++) {
      const uint32_t at = reverse_bits(code, len);
      t[at] = entry_for(role, symbols[index], len);
      if (pairs && symbols[index] < 256 && len + shortest <= main_bits) shorts[short_count++] = {at, len, t[at]};
    }
    code <<= 1;
  }
  while (filled < main_size) {
    bn_memcpy(t + filled, t, filled * sizeof(uint32_t));
    filled *= 2;
  }
  size_t next = main_size;

  // Longer codes, in canonical order, come in runs that share their first main_bits bits: one
  // subtable per run behind the main table, as deep as the run's last (longest) code. They are
  // placed from the last code back, so the first code met of each run is its deepest.
  uint32_t first_code[17];
  uint32_t first_index[17];
  first_code[1] = 0;
  first_index[1] = 0;
  for (uint32_t l = 1; l <= 15; l++) {
    first_code[l + 1] = (first_code[l] + counts[l]) << 1;
    first_index[l + 1] = first_index[l] + counts[l];
  }
  uint32_t run_prefix = ~0u;
  uint32_t* sub = nullptr;
  uint32_t sub_size = 0;
  for (uint32_t l = max_length; l > main_bits; l--) {
    const uint32_t rest = l - main_bits;
    for (uint32_t k = counts[l]; k-- > 0;) {
      const uint32_t c = first_code[l] + k;
      if ((c >> rest) != run_prefix) {
        run_prefix = c >> rest;
        sub = t + next;
        sub_size = 1u << rest;
        for (uint32_t i = 0; i < sub_size; i++) sub[i] = kNoCode;
        t[reverse_bits(run_prefix, main_bits)] = link(static_cast<uint32_t>(next), rest, main_bits);
        next += sub_size;
      }
      // Entries of a subtable hold the rest of the code: the link's main bits are consumed first.
      const uint32_t e = entry_for(role, symbols[first_index[l] + k], rest);
      for (uint32_t i = reverse_bits(c & ((1u << rest) - 1), rest); i < sub_size; i += 1u << rest) sub[i] = e;
    }
  }
  if (pairs) pair_literals(t, main_bits, shorts, short_count, shortest);
  return next;
}

}  // namespace

uint32_t main_table_bits(Role role) {
  return role == Role::kCodeLength ? kCodeLengthTableBits
         : role == Role::kDistance ? kDistanceTableBits
                                   : kLiteralTableBits;
}

namespace {

// Main-table entries that would hold a pair, from the literal codes' lengths: a pair of codes of
// lengths a and b fills 2^(main_bits - a - b) entries.
uint32_t pair_entries(const uint32_t literal_counts[16], uint32_t main_bits) {
  uint32_t entries = 0;
  for (uint32_t a = 1; a < main_bits; a++) {
    for (uint32_t b = 1; a + b <= main_bits; b++) entries += (literal_counts[a] * literal_counts[b]) << (main_bits - a - b);
  }
  return entries;
}

// Pairs pay for their pass when one main-table lookup in this many yields two literals. Real
// streams are far on either side: PNG image data fills a third to two thirds of the table with
// pairs, text and binary data almost none.
const uint32_t kPairShare = 16;

}  // namespace

Built build_lookup_table(const uint32_t* lengths, size_t n, Role role, uint32_t* t, TableBuild& build) {
  uint32_t* const counts = build.counts;
  build.used = 0;
  build.pairs = false;
  for (uint32_t len = 0; len < 16; len++) counts[len] = 0;
  uint32_t literal_counts[16] = {};
  uint32_t max_length = 0;
  size_t coded = 0;
  for (size_t i = 0; i < n; i++) {
    const uint32_t len = lengths[i];
    if (len == 0) continue;
    if (len > 15) return Built::kInvalid;
    counts[len]++;
    coded++;
    if (len > max_length) max_length = len;
  }
  counts[0] = static_cast<uint32_t>(n - coded);
  if (coded == 0) {
    // No codes: a main table that no stream can match, so a decode fails.
    const size_t main_size = static_cast<size_t>(1) << main_table_bits(role);
    for (size_t i = 0; i < main_size; i++) t[i] = kNoCode;
    build.used = main_size;
    return Built::kEmpty;
  }
  int32_t left = 1;
  for (uint32_t len = 1; len <= 15; len++) {
    left = 2 * left - static_cast<int32_t>(counts[len]);
    if (left < 0) return Built::kInvalid;
  }
  // An incomplete code (left > 0) is kept: its unassigned codes fail when met.
  const uint32_t main_bits = main_table_bits(role);
  uint32_t shortest = 0;
  if (build.want_pairs && role == Role::kLiteral) {
    for (size_t i = 0; i < n && i < 256; i++) literal_counts[lengths[i]]++;
    literal_counts[0] = 0;
    build.pairs = pair_entries(literal_counts, main_bits) * kPairShare >= (1u << main_bits);
    for (shortest = 1; build.pairs && literal_counts[shortest] == 0; shortest++) {
    }
    if (!build.pairs) shortest = 0;
  }
  uint32_t offset[16];
  offset[1] = 0;
  for (uint32_t len = 1; len < 15; len++) offset[len + 1] = offset[len] + counts[len];
  uint16_t local[kMaxDecodeSymbols];
  uint16_t* sorted = build.symbols != nullptr ? build.symbols : local;
  for (size_t s = 0; s < n; s++) {
    const uint32_t len = lengths[s];
    if (len != 0) sorted[offset[len]++] = static_cast<uint16_t>(s);
  }
  build.used = fill_lookup_table(t, role, counts, max_length, sorted, shortest);
  return Built::kCode;
}

bool build_table_for(const uint32_t* lengths, size_t n, HuffmanTable& table, bool allow_empty, Role role) {
  table.symbols.clear();
  table.max_length = 0;
  table.valid = false;
  table.lookup.clear();
  table.lookup_main_bits = 0;
  table.lookup_role = 0;
  table.lookup_pairs = false;
  table.lookup.resize_for_overwrite(lookup_table_size(main_table_bits(role), n));
  table.symbols.resize_for_overwrite(n);
  TableBuild build;
  build.want_pairs = true;
  build.symbols = table.symbols.data();
  const Built built = build_lookup_table(lengths, n, role, table.lookup.data(), build);
  for (uint32_t len = 0; len < 16; len++) table.counts[len] = build.counts[len];
  for (uint32_t len = 1; len <= 15; len++) {
    if (table.counts[len] != 0) table.max_length = len;
  }
  table.symbols.resize_for_overwrite(built == Built::kCode ? n - table.counts[0] : 0);
  if (built == Built::kInvalid) {
    table.lookup.clear();
    return false;
  }
  table.lookup.resize_for_overwrite(build.used);
  table.lookup_main_bits = main_table_bits(role);
  table.lookup_role = static_cast<uint32_t>(role);
  table.lookup_pairs = build.pairs;
  table.valid = built == Built::kCode || allow_empty;
  return table.valid;
}

bool Inflater::build_huffman_table(const bn::vector<uint32_t>& lengths, HuffmanTable& table, bool allow_empty) {
  return build_table_for(lengths.data(), lengths.size(), table, allow_empty,
                         lengths.size() <= kMaxDistanceSymbols ? Role::kDistance : Role::kLiteral);
}

const HuffmanTable& Inflater::fixed_literal_table() {
  static HuffmanTable table;
  static bool built = false;
  if (!built) {
    bn::vector<uint32_t> lengths;
    lengths.resize(288, 0);
    for (uint32_t s = 0; s < 288; s++) lengths[s] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
    build_huffman_table(lengths, table, false);
    built = true;
  }
  return table;
}

const HuffmanTable& Inflater::fixed_distance_table() {
  static HuffmanTable table;
  static bool built = false;
  if (!built) {
    bn::vector<uint32_t> lengths;
    lengths.resize(32, 5);
    build_huffman_table(lengths, table, false);
    built = true;
  }
  return table;
}

}  // namespace png
}  // namespace bn
