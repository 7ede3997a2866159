// Canonical Huffman tables: counts and symbols as the format defines them, and beside them the
// lookup table the decoder uses (entry layout and size bound in decode_table.h).
#include "codec/deflate/decode_table.h"
#include "codec/deflate/inflater.h"
#include "crt/string.h"

namespace bn {
namespace png {

namespace {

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
  using namespace table_entry;
  switch (role) {
    case Role::kCodeLength:
      return make(s, len, 0, 0);
    case Role::kDistance:
      if (s <= 29) return make(kDistanceBase[s], len, kDistanceExtra[s], 0);
      return make(0, len, 0, kExceptional);
    case Role::kLiteral:
      break;
  }
  if (s < 256) return make(s, len, 0, kLiteral);
  if (s == 256) return make(0, len, 0, kExceptional | kEndOfBlock);
  if (s <= 285) return make(kLengthBase[s - 257], len, kLengthExtra[s - 257], 0);
  return make(0, len, 0, kExceptional);
}

uint32_t main_bits_for(Role role) {
  return role == Role::kCodeLength ? table_entry::kCodeLengthTableBits
         : role == Role::kDistance ? table_entry::kDistanceTableBits
                                   : table_entry::kLiteralTableBits;
}

// Fills table.fast from counts and symbols (a code that passed the over-subscription test).
void build_fast_table(HuffmanTable& table, Role role, const uint16_t* symbols) {
  const uint32_t main_bits = main_bits_for(role);
  const uint32_t main_size = 1u << main_bits;
  const uint32_t no_code = table_entry::kNoCode;

  // Codes longer than main_bits, in canonical order, come in runs that share their first
  // main_bits bits: one subtable per run, as deep as its last (longest) code needs. A run has
  // its prefix (the codes' first bits, most significant first) and its subtable's index bits.
  uint32_t run_prefix[1u << table_entry::kLiteralTableBits];
  uint8_t run_bits[1u << table_entry::kLiteralTableBits];
  uint32_t runs = 0;
  uint32_t total = main_size;
  if (table.max_length > main_bits) {
    uint32_t first_code = 0;  // canonical first code of each length
    for (uint32_t len = 1; len <= main_bits; len++) first_code = (first_code + table.counts[len]) << 1;
    for (uint32_t len = main_bits + 1; len <= table.max_length; len++) {
      uint32_t code = first_code;
      for (uint32_t k = 0; k < table.counts[len]; k++, code++) {
        uint32_t prefix = code >> (len - main_bits);
        if (runs == 0 || run_prefix[runs - 1] != prefix) {
          run_prefix[runs] = prefix;
          runs++;
        }
        run_bits[runs - 1] = static_cast<uint8_t>(len - main_bits);
      }
      first_code = (first_code + table.counts[len]) << 1;
    }
    for (uint32_t i = 0; i < runs; i++) total += 1u << run_bits[i];
  }

  table.fast.clear();
  table.fast.resize_for_overwrite(total);
  table.fast_bits = main_bits;
  table.fast_role = static_cast<uint32_t>(role);
  uint32_t* t = table.fast.data();

  // Codes up to main_bits: the table for length len is built in its first 2^len entries and
  // doubled (copied onto its upper half) before the codes of length len + 1 go in, which
  // repeats every shorter code under all its continuations.
  t[0] = no_code;
  t[1] = no_code;
  uint32_t filled = 2;
  uint32_t code = 0;
  size_t index = 0;
  uint32_t len = 1;
  // A code shorter than the main table simply fills more of it.
  for (; len <= main_bits && len <= table.max_length; len++) {
    if (len > 1) {
      bn_memcpy(t + filled, t, filled * sizeof(uint32_t));
      filled *= 2;
    }
    for (uint32_t k = 0; k < table.counts[len]; k++, code++, index++)
      t[reverse_bits(code, len)] = entry_for(role, symbols[index], len);
    code <<= 1;
  }
  while (filled < main_size) {
    bn_memcpy(t + filled, t, filled * sizeof(uint32_t));
    filled *= 2;
  }
  if (total == main_size) return;

  // Longer codes: the runs' subtables behind the main table, entries repeated as there.
  uint32_t next = main_size;
  for (uint32_t i = 0; i < runs; i++) {
    uint32_t size = 1u << run_bits[i];
    t[reverse_bits(run_prefix[i], main_bits)] = table_entry::link(next, run_bits[i], main_bits);
    for (uint32_t k = 0; k < size; k++) t[next + k] = no_code;
    next += size;
  }
  for (; len <= table.max_length; len++) {
    uint32_t rest = len - main_bits;
    for (uint32_t k = 0; k < table.counts[len]; k++, code++, index++) {
      uint32_t link = t[reverse_bits(code >> rest, main_bits)];
      uint32_t* sub = t + table_entry::value(link);
      uint32_t sub_size = 1u << table_entry::code_length(link);
      uint32_t e = entry_for(role, symbols[index], len);
      for (uint32_t i = reverse_bits(code & ((1u << rest) - 1), rest); i < sub_size; i += 1u << rest) sub[i] = e;
    }
    code <<= 1;
  }
}

bool build_table(const uint32_t* lengths, size_t n, HuffmanTable& table, bool allow_empty, Role role,
                 bool keep_symbols) {
  for (uint32_t& c : table.counts) c = 0;
  table.symbols.clear();
  table.max_length = 0;
  table.valid = false;
  table.fast.clear();
  table.fast_bits = 0;
  table.fast_role = 0;
  // Counted in locals (lengths could alias table's fields), zeros by difference: a run of
  // zero lengths would otherwise chain its increments through memory.
  uint32_t counts[16] = {};
  uint32_t max_length = 0;
  size_t used = 0;
  for (size_t i = 0; i < n; i++) {
    uint32_t len = lengths[i];
    if (len == 0) continue;
    if (len > 15) return false;
    counts[len]++;
    used++;
    if (len > max_length) max_length = len;
  }
  counts[0] = static_cast<uint32_t>(n - used);
  for (uint32_t len = 0; len < 16; len++) table.counts[len] = counts[len];
  table.max_length = max_length;
  if (table.counts[0] == n) {
    // No codes: a main table that no stream can match, so a decode fails.
    table.fast_bits = main_bits_for(role);
    table.fast_role = static_cast<uint32_t>(role);
    table.fast.resize(static_cast<size_t>(1) << table.fast_bits, table_entry::kNoCode);
    table.valid = allow_empty;
    return allow_empty;
  }
  int64_t left = 1;
  for (uint32_t len = 1; len <= 15; len++) {
    left = 2 * left - table.counts[len];
    if (left < 0) return false;
  }
  // An incomplete code (left > 0) is kept: its unassigned codes fail when met.
  uint32_t offset[17] = {};
  for (uint32_t len = 1; len <= 15; len++) offset[len + 1] = offset[len] + table.counts[len];
  // The symbols in canonical order; a block's own tables keep them on the stack only.
  uint16_t local[kMaxDecodeSymbols];
  uint16_t* sorted = local;
  if (keep_symbols || n > kMaxDecodeSymbols) {
    table.symbols.resize_for_overwrite(n - table.counts[0]);
    sorted = table.symbols.data();
  }
  for (size_t sym = 0; sym < n; sym++) {
    uint32_t len = lengths[sym];
    if (len != 0) sorted[offset[len]++] = static_cast<uint16_t>(sym);
  }
  build_fast_table(table, role, sorted);
  table.valid = true;
  return true;
}

}  // namespace

bool Inflater::build_huffman_table(const bn::vector<uint32_t>& lengths, HuffmanTable& table, bool allow_empty) {
  return build_table(lengths.data(), lengths.size(), table, allow_empty,
                     lengths.size() <= 32 ? Role::kDistance : Role::kLiteral, true);
}

bool build_decode_table(const uint32_t* lengths, size_t n, HuffmanTable& table, bool allow_empty, Role role) {
  return build_table(lengths, n, table, allow_empty, role, false);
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
