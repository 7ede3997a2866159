#include "codec/deflate/inflater.h"

#include "codec/bytes.h"
#include "codec/deflate/checksum.h"
#include "crt/string.h"

namespace bn {
namespace png {

const uint32_t kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                  31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
const uint32_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                   2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
const uint32_t kDistanceBase[30] = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
                                    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
const uint32_t kDistanceExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6,
                                     6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
const uint32_t kCodeLengthOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

namespace {

bool read_bits(BitReader& r, uint32_t n, uint32_t& value) {
  while (r.bit_count < n) {
    if (r.pos >= r.size) return false;
    r.bit_buffer |= static_cast<uint64_t>(r.data[r.pos]) << r.bit_count;
    r.pos++;
    r.bit_count += 8;
  }
  value = static_cast<uint32_t>(r.bit_buffer & ((static_cast<uint64_t>(1) << n) - 1));
  r.bit_buffer >>= n;
  r.bit_count -= n;
  return true;
}

bool decode_symbol(BitReader& r, const HuffmanTable& t, uint32_t& symbol) {
  if (t.max_length == 0) return false;
  uint32_t code = 0;
  uint32_t first = 0;
  uint32_t index = 0;
  for (uint32_t len = 1; len <= t.max_length; len++) {
    uint32_t bit = 0;
    if (!read_bits(r, 1, bit)) return false;
    code |= bit;
    uint32_t count = t.counts[len];
    if (code < first + count) {
      uint32_t position = index + (code - first);
      if (position >= t.symbols.size()) return false;
      symbol = t.symbols[position];
      return true;
    }
    index += count;
    first = (first + count) * 2;
    code *= 2;
  }
  return false;
}

bool append_byte(bn::vector<uint8_t>& out, uint8_t byte, uint64_t limit) {
  if (out.size() >= limit) return false;
  if (out.size() == out.capacity()) {
    size_t cap = out.capacity() == 0 ? 4 : out.capacity() * 2;
    if (!out.try_reserve(cap)) return false;
  }
  out.push_back(byte);
  return true;
}

bool decode_block_limited(BitReader& r, const HuffmanTable& lit, const HuffmanTable& dist,
                          bn::vector<uint8_t>& out, uint64_t limit) {
  if (!lit.valid) return false;
  for (;;) {
    uint32_t sym = 0;
    if (!decode_symbol(r, lit, sym)) return false;
    if (sym < 256) {
      if (!append_byte(out, static_cast<uint8_t>(sym), limit)) return false;
      continue;
    }
    if (sym == 256) return true;
    if (sym > 285) return false;
    uint32_t i = sym - 257;
    uint32_t extra = 0;
    if (!read_bits(r, kLengthExtra[i], extra)) return false;
    uint32_t length = kLengthBase[i] + extra;
    if (!dist.valid) return false;
    uint32_t d = 0;
    if (!decode_symbol(r, dist, d)) return false;
    if (d > 29) return false;
    if (!read_bits(r, kDistanceExtra[d], extra)) return false;
    uint32_t distance = kDistanceBase[d] + extra;
    if (distance > out.size()) return false;
    for (uint32_t k = 0; k < length; k++) {
      uint8_t byte = out[out.size() - distance];
      if (!append_byte(out, byte, limit)) return false;
    }
  }
}

bool read_dynamic_tables(BitReader& r, HuffmanTable& lit, HuffmanTable& dist) {
  uint32_t hlit = 0, hdist = 0, hclen = 0;
  if (!read_bits(r, 5, hlit) || !read_bits(r, 5, hdist) || !read_bits(r, 4, hclen)) return false;
  uint32_t nlit = hlit + 257;
  uint32_t ndist = hdist + 1;
  uint32_t ncl = hclen + 4;
  bn::vector<uint32_t> cl_lengths;
  cl_lengths.resize(19, 0);
  for (uint32_t i = 0; i < ncl; i++) {
    uint32_t v = 0;
    if (!read_bits(r, 3, v)) return false;
    cl_lengths[kCodeLengthOrder[i]] = v;
  }
  HuffmanTable cl;
  if (!Inflater::build_huffman_table(cl_lengths, cl, false)) return false;
  uint32_t total = nlit + ndist;
  bn::vector<uint32_t> lengths;
  lengths.reserve(total);
  while (lengths.size() < total) {
    uint32_t sym = 0;
    if (!decode_symbol(r, cl, sym)) return false;
    if (sym < 16) {
      lengths.push_back(sym);
      continue;
    }
    uint32_t repeat = 0;
    uint32_t value = 0;
    uint32_t extra = 0;
    if (sym == 16) {
      if (lengths.empty()) return false;
      if (!read_bits(r, 2, extra)) return false;
      repeat = 3 + extra;
      value = lengths.back();
    } else if (sym == 17) {
      if (!read_bits(r, 3, extra)) return false;
      repeat = 3 + extra;
    } else {
      if (!read_bits(r, 7, extra)) return false;
      repeat = 11 + extra;
    }
    while (repeat > 0 && lengths.size() < total) {
      lengths.push_back(value);
      repeat--;
    }
  }
  bn::vector<uint32_t> lit_lengths;
  lit_lengths.append(lengths.data(), nlit);
  if (!Inflater::build_huffman_table(lit_lengths, lit, false)) return false;
  bn::vector<uint32_t> dist_lengths;
  dist_lengths.append(lengths.data() + nlit, ndist);
  // All zero gives a valid empty table: literals decode, the first length symbol fails.
  return Inflater::build_huffman_table(dist_lengths, dist, true);
}

bool copy_stored(BitReader& r, bn::vector<uint8_t>& out, uint64_t limit) {
  r.bit_buffer >>= r.bit_count % 8;
  r.bit_count -= r.bit_count % 8;
  uint32_t b0 = 0, b1 = 0, b2 = 0, b3 = 0;
  if (!read_bits(r, 8, b0) || !read_bits(r, 8, b1) || !read_bits(r, 8, b2) || !read_bits(r, 8, b3)) return false;
  uint32_t len = b0 | (b1 << 8);
  uint32_t nlen = b2 | (b3 << 8);
  if ((len ^ nlen) != 0xFFFF) return false;
  for (uint32_t i = 0; i < len; i++) {
    uint32_t v = 0;
    if (!read_bits(r, 8, v)) return false;
    if (!append_byte(out, static_cast<uint8_t>(v), limit)) return false;
  }
  return true;
}

// Decodes the deflate blocks behind a checked header. On success r stands just after the final
// block, byte-aligned.
bool inflate_blocks(BitReader& r, bn::vector<uint8_t>& out, uint64_t limit) {
  for (;;) {
    uint32_t bfinal = 0, btype = 0;
    if (!read_bits(r, 1, bfinal) || !read_bits(r, 2, btype)) return false;
    if (btype == 0) {
      if (!copy_stored(r, out, limit)) return false;
    } else if (btype == 1) {
      const HuffmanTable& lit = Inflater::fixed_literal_table();
      const HuffmanTable& dist = Inflater::fixed_distance_table();
      if (!decode_block_limited(r, lit, dist, out, limit)) return false;
    } else if (btype == 2) {
      HuffmanTable lit;
      HuffmanTable dist;
      if (!read_dynamic_tables(r, lit, dist)) return false;
      if (!decode_block_limited(r, lit, dist, out, limit)) return false;
    } else {
      return false;
    }
    if (bfinal) break;
  }
  r.bit_buffer >>= r.bit_count % 8;
  r.bit_count -= r.bit_count % 8;
  return true;
}

bool header_ok(const uint8_t* p) {
  uint32_t cmf = p[0];
  uint32_t flg = p[1];
  if ((cmf & 0x0F) != 8) return false;
  if (flg & 0x20) return false;
  return (cmf * 256 + flg) % 31 == 0;
}

bool inflate_exact(const uint8_t* src, uint64_t len, bn::vector<uint8_t>& out, uint64_t limit) {
  out.clear();
  if (len < 6) return false;
  if (!header_ok(src)) return false;
  BitReader r = {src + 2, len - 6, 0, 0, 0};
  if (!inflate_blocks(r, out, limit)) return false;
  if (r.bit_count != 0 || r.pos != r.size) return false;
  return load_be32(src + len - 4) == adler32(out.data(), out.size());
}

}  // namespace

bool Inflater::start(const bn::vector<ByteSpan>& spans) { return start(spans, kNoOutputLimit); }

bool Inflater::start(const bn::vector<ByteSpan>& spans, uint64_t output_limit) {
  input.clear();
  output.clear();
  consumed = 0;
  uint64_t total = 0;
  for (size_t i = 0; i < spans.size(); i++) {
    if (spans[i].size > ~static_cast<uint64_t>(0) - total) return false;
    total += spans[i].size;
  }
  if (input.capacity() < total && !input.try_reserve(total)) return false;
  for (size_t i = 0; i < spans.size(); i++) input.append(spans[i].data, spans[i].size);
  return inflate_exact(input.data(), input.size(), output, output_limit);
}

bool Inflater::inflate_bytes(const uint8_t* src, size_t len, bn::vector<uint8_t>& out) {
  return inflate_bytes(src, len, out, kNoOutputLimit);
}

bool Inflater::inflate_bytes(const uint8_t* src, size_t len, bn::vector<uint8_t>& out, uint64_t output_limit) {
  out.clear();
  if (src == nullptr || len == 0) return false;
  // The caller's bytes are read in place; no copy is needed since nothing writes to them.
  return inflate_exact(src, len, out, output_limit);
}

bool Inflater::inflate_zlib_stream(const bn::vector<uint8_t>& in, bn::vector<uint8_t>& out) {
  return inflate_exact(in.data(), in.size(), out, kNoOutputLimit);
}

bool Inflater::inflate_zlib_prefix(const uint8_t* src, size_t len, bn::vector<uint8_t>& out,
                                   uint64_t output_limit, size_t& stream_length) {
  out.clear();
  stream_length = 0;
  if (src == nullptr || len < 6) return false;
  if (!header_ok(src)) return false;
  // The deflate data may not reach into the last 4 bytes: the trailer must still fit after it.
  BitReader r = {src + 2, len - 6, 0, 0, 0};
  if (!inflate_blocks(r, out, output_limit)) return false;
  uint64_t end = 2 + r.pos;
  if (!available(len, end, 4)) return false;
  if (load_be32(src + end) != adler32(out.data(), out.size())) return false;
  stream_length = end + 4;
  return true;
}

bool Inflater::decode_compressed_block(BitReader& reader, const HuffmanTable& lit, const HuffmanTable& dist,
                                       bn::vector<uint8_t>& out) {
  return decode_block_limited(reader, lit, dist, out, kNoOutputLimit);
}

bool Inflater::build_huffman_table(const bn::vector<uint32_t>& lengths, HuffmanTable& table, bool allow_empty) {
  for (uint32_t& c : table.counts) c = 0;
  table.symbols.reset();
  table.max_length = 0;
  table.valid = false;
  for (size_t i = 0; i < lengths.size(); i++) {
    uint32_t len = lengths[i];
    if (len > 15) return false;
    table.counts[len]++;
    if (len > table.max_length) table.max_length = len;
  }
  if (table.counts[0] == lengths.size()) {
    table.valid = allow_empty;
    return allow_empty;
  }
  int64_t left = 1;
  for (uint32_t len = 1; len <= 15; len++) {
    left = 2 * left - table.counts[len];
    if (left < 0) return false;
  }
  uint32_t offset[17] = {};
  for (uint32_t len = 1; len <= 15; len++) offset[len + 1] = offset[len] + table.counts[len];
  table.symbols.resize(lengths.size() - table.counts[0]);
  for (size_t s = 0; s < lengths.size(); s++) {
    uint32_t len = lengths[s];
    if (len != 0) table.symbols[offset[len]++] = static_cast<uint16_t>(s);
  }
  table.valid = true;
  return true;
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
