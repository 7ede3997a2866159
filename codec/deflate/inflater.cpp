// zlib streams: the header, the blocks (stored, fixed, dynamic with its code tables) and the
// whole-buffer entry points. The Huffman block bodies are decoded in inflate_block.cpp; the
// streaming form (inflate_stream.cpp) runs the same blocks into a window.
#include "codec/deflate/inflater.h"

#include "codec/backing.h"
#include "codec/bytes.h"
#include "codec/deflate/checksum.h"
#include "codec/deflate/decode_table.h"
#include "codec/deflate/inflate_parts.h"
#include "crt/alloc.h"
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

namespace inflate {

using namespace table_entry;

bool span_bytes(const bn::vector<ByteSpan>& spans, uint64_t& total) {
  total = 0;
  for (size_t i = 0; i < spans.size(); i++) {
    if (spans[i].size > ~static_cast<uint64_t>(0) - total) return BN_REFUSED("zlib: stream too long", kNoOffset);
    total += spans[i].size;
  }
  return true;
}

bool header_ok(const uint8_t* p) {
  uint32_t cmf = p[0];
  uint32_t flg = p[1];
  if ((cmf & 0x0F) != 8) return BN_REFUSED("zlib: compression method not deflate", kNoOffset);  // CM
  if (flg & 0x20) return BN_REFUSED("zlib: preset dictionary not supported", kNoOffset);        // FDICT
  // The window bits and FLEVEL are not examined.
  if ((cmf * 256 + flg) % 31 != 0) return BN_REFUSED("zlib: header check failed", kNoOffset);
  return true;
}

namespace {

// header_ok for the whole-buffer entry points: the header they accept tested inline (a tiny
// stream's whole decoding is a few hundred instructions), the refusal out of line.
__attribute__((always_inline)) inline bool header_accepted(const uint8_t* p) {
  const uint32_t cmf = p[0];
  const uint32_t flg = p[1];
  if (__builtin_expect((cmf & 0x0F) == 8 && (flg & 0x20) == 0 && (cmf * 256 + flg) % 31 == 0, 1)) return true;
  return header_ok(p);
}

}  // namespace

__attribute__((cold, noinline)) bool refuse(Status s) {
  switch (s) {
    case Status::kBadSymbol: return BN_REFUSED("deflate: bad symbol", kNoOffset);
    case Status::kNoSuchCode: return BN_REFUSED("deflate: incomplete code", kNoOffset);
    case Status::kTooFarBack: return BN_REFUSED("deflate: distance too far back", kNoOffset);
    case Status::kTruncated: return BN_REFUSED(kTruncatedReason, kNoOffset);
    case Status::kEndOfBlock:
    case Status::kPaused:
    case Status::kFailed: break;
  }
  return false;
}

void open_stream(Stream& s, const uint8_t* data, uint64_t size, Pieces* pieces) {
  s.bits = {data, size, 0, 0, 0, 0, pieces};
  s.mode = Mode::kBlockHeader;
  s.final_block = false;
  s.stored_left = 0;
  s.lit = nullptr;
  s.dist = nullptr;
  s.pairs = false;
  s.tables = nullptr;
}

void release_stream(Stream& s) {
  if (s.tables != nullptr) bn_operator_delete(s.tables);
  s.tables = nullptr;
}

namespace {

// Drops the bits up to the next byte boundary. False when bits past the end were consumed (the
// caller refuses).
bool align_to_byte(Bits& b) {
  consume(b, b.count % 8);
  return within_data(b);
}

// One byte of a byte-aligned reader: from the buffer while it holds whole bytes of the data,
// then from the pieces. False at the end of the data (the caller refuses).
bool take_byte(Bits& b, uint8_t& v) {
  if (b.count >= 8) {
    if (b.count / 8 <= b.overread) return false;  // only zeros past the end are left
    v = static_cast<uint8_t>(b.buffer);
    consume(b, 8);
    return true;
  }
  // The buffer is empty: bytes are taken from the data from here on, so what it held beyond
  // its count (a word refill's last byte) no longer follows.
  b.buffer = 0;
  if (b.pos >= b.size && !next_piece(b)) return false;
  v = b.data[b.pos++];
  return true;
}

// n bytes of a byte-aligned reader to dst: what the buffer holds, then one copy per piece. False
// at the end of the data (the caller refuses).
bool copy_bytes(Bits& b, uint8_t* dst, uint64_t n) {
  while (n > 0 && b.count >= 8) {
    if (!take_byte(b, *dst)) return false;
    dst++;
    n--;
  }
  if (n > 0) b.buffer = 0;  // as in take_byte
  while (n > 0) {
    if (b.pos >= b.size && !next_piece(b)) return false;
    const uint64_t k = n < b.size - b.pos ? n : b.size - b.pos;
    bn_memcpy(dst, b.data + b.pos, static_cast<size_t>(k));
    b.pos += k;
    dst += k;
    n -= k;
  }
  return true;
}

// A stored block's LEN and NLEN, after its header bits.
bool stored_header(Stream& s) {
  Bits& b = s.bits;
  if (!align_to_byte(b)) return BN_REFUSED(kTruncatedReason, kNoOffset);
  uint8_t h[4];
  for (uint8_t& v : h) {
    if (!take_byte(b, v)) return BN_REFUSED(kTruncatedReason, kNoOffset);
  }
  const uint32_t len = load_le16(h);
  const uint32_t nlen = load_le16(h + 2);
  if ((len ^ nlen) != 0xFFFF) return BN_REFUSED("deflate: stored length check failed", kNoOffset);
  s.stored_left = len;
  return true;
}

// A stored block's bytes: all at once, or up to the pause.
Status stored_body(Stream& s, Output& o) {
  while (s.stored_left > 0) {
    const uint64_t written = static_cast<uint64_t>(o.ptr - o.base);
    if (written >= o.pause) return within_data(s.bits) ? Status::kPaused : Status::kTruncated;
    uint64_t n = s.stored_left;
    if (n > o.pause - written) n = o.pause - written;
    if (static_cast<uint64_t>(o.stop - o.ptr) < n && !make_room(o, n)) return Status::kFailed;
    if (!copy_bytes(s.bits, o.ptr, n)) return Status::kTruncated;
    o.ptr += n;
    s.stored_left -= static_cast<uint32_t>(n);
  }
  return Status::kEndOfBlock;
}

// A block's literal pairs cost about what decoding a few KiB gains from them.
const uint64_t kPairsMinInput = 4096;

// A code whose lengths over-subscribe the code space, or a code-length or literal/length code
// with no code at all (a block needs its end-of-block code).
const char* const kBadCodeLengths = "deflate: bad code lengths";

// Code lengths of a dynamic block, then its literal/length and distance tables.
bool read_code_lengths(Bits& b, BlockTables& tables, bool& pairs) {
  if (!refill(b)) return BN_REFUSED(kTruncatedReason, kNoOffset);
  const uint32_t nlit = take(b, 5) + 257;
  const uint32_t ndist = take(b, 5) + 1;
  const uint32_t ncl = take(b, 4) + 4;
  // 4 + 19 x 3 bits: two refills hold them all.
  uint32_t cl_lengths[19] = {};
  for (uint32_t i = 0; i < ncl; i++) {
    if (i == 12 && !refill(b)) return BN_REFUSED(kTruncatedReason, kNoOffset);
    cl_lengths[kCodeLengthOrder[i]] = take(b, 3);
  }
  uint32_t cl[kCodeLengthTableSize];
  TableBuild build;
  if (build_lookup_table(cl_lengths, 19, Role::kCodeLength, cl, build) != Built::kCode)
    return BN_REFUSED(kBadCodeLengths, kNoOffset);

  // nlit + ndist <= 288 + 32
  uint32_t lengths[kMaxDecodeSymbols];
  const uint32_t total = nlit + ndist;
  uint32_t have = 0;
  while (have < total) {
    // A code-length code and its extra bits take at most 7 + 7 bits.
    if (b.count < 14 && !refill(b)) return BN_REFUSED(kTruncatedReason, kNoOffset);
    const uint32_t e = cl[b.buffer & (kCodeLengthTableSize - 1)];
    if (e & kExceptional) return refuse(Status::kNoSuchCode);  // a code that is not assigned
    const uint32_t s = value(e);
    consume(b, total_bits(e));
    if (s < 16) {
      lengths[have++] = s;
      continue;
    }
    uint32_t repeat = 0;
    uint32_t length = 0;
    if (s == 16) {
      if (have == 0) return BN_REFUSED("deflate: repeat with no length before it", kNoOffset);
      repeat = 3 + take(b, 2);
      length = lengths[have - 1];
    } else if (s == 17) {
      repeat = 3 + take(b, 3);
    } else {
      repeat = 11 + take(b, 7);
    }
    // A repeat running past the total is cut there.
    if (repeat > total - have) repeat = total - have;
    for (uint32_t k = 0; k < repeat; k++) lengths[have++] = length;
  }
  // Literal pairs once the block may be long: the input left bounds its length.
  build.want_pairs = unread_bytes(b) >= kPairsMinInput;
  if (build_lookup_table(lengths, nlit, Role::kLiteral, tables.lit, build) != Built::kCode)
    return BN_REFUSED(kBadCodeLengths, kNoOffset);
  pairs = build.pairs;
  // All zero gives an empty table: literals decode, the first length symbol fails.
  build.want_pairs = false;
  if (build_lookup_table(lengths + nlit, ndist, Role::kDistance, tables.dist, build) == Built::kInvalid)
    return BN_REFUSED(kBadCodeLengths, kNoOffset);
  return true;
}

bool dynamic_tables(Stream& s) {
  if (s.tables == nullptr) s.tables = static_cast<BlockTables*>(bn_operator_new(sizeof(BlockTables)));
  // A local copy the compiler can keep in registers; the stream takes it back on success.
  Bits b = s.bits;
  if (!read_code_lengths(b, *s.tables, s.pairs)) return false;
  s.bits = b;
  s.lit = s.tables->lit;
  s.dist = s.tables->dist;
  return true;
}

// The fixed tables' lookup tables, taken from them once: a tiny stream's block is one of these.
struct FixedLookups {
  const uint32_t* lit;
  const uint32_t* dist;
  bool pairs;
};
FixedLookups gFixedLookups;

const FixedLookups& fixed_lookups() {
  if (gFixedLookups.lit == nullptr) {
    const HuffmanTable& lit = Inflater::fixed_literal_table();
    gFixedLookups.dist = Inflater::fixed_distance_table().lookup.data();
    gFixedLookups.pairs = lit.lookup_pairs;
    gFixedLookups.lit = lit.lookup.data();
  }
  return gFixedLookups;
}

// The next block's header: its type, and a stored block's lengths or a dynamic one's tables.
bool block_header(Stream& s) {
  // A header takes 3 bits. The reader is within the data here (run_blocks checks after every
  // block), so the refill cannot fail: a header read past the end fails where its block does.
  if (s.bits.count < 3) refill(s.bits);
  s.final_block = take(s.bits, 1) != 0;
  const uint32_t type = take(s.bits, 2);
  if (type == 0) {
    if (!stored_header(s)) return false;
    s.mode = Mode::kStored;
  } else if (type == 1) {
    const FixedLookups& fixed = fixed_lookups();
    s.lit = fixed.lit;
    s.pairs = fixed.pairs;
    s.dist = fixed.dist;
    s.mode = Mode::kHuffman;
  } else if (type == 2) {
    if (!dynamic_tables(s)) return false;
    s.mode = Mode::kHuffman;
  } else {
    return BN_REFUSED("deflate: block type 3", kNoOffset);
  }
  return true;
}

}  // namespace

Status run_blocks(Stream& s, Output& o) {
  for (;;) {
    Status status = Status::kEndOfBlock;
    switch (s.mode) {
      case Mode::kEnd: return Status::kEndOfBlock;
      case Mode::kBlockHeader:
        if (!block_header(s)) return Status::kFailed;
        continue;
      case Mode::kStored: status = stored_body(s, o); break;
      case Mode::kHuffman: status = decode_block(s.bits, s.lit, s.dist, s.pairs, o); break;
    }
    if (status == Status::kPaused) return status;
    if (failed(status)) {
      refuse(status);
      return Status::kFailed;
    }
    if (!within_data(s.bits)) {
      refuse(Status::kTruncated);
      return Status::kFailed;
    }
    if (s.final_block) {
      // The stream ends with the final block, padded to a byte.
      if (!align_to_byte(s.bits)) {
        refuse(Status::kTruncated);
        return Status::kFailed;
      }
      s.mode = Mode::kEnd;
      return Status::kEndOfBlock;
    }
    s.mode = Mode::kBlockHeader;
  }
}

}  // namespace inflate

namespace {

using namespace inflate;

// Capacity to reserve before decoding deflate_size bytes: what the stream could produce, no
// more than the limit; without a limit a first guess that grows. Then room for one fast-loop
// step past that, so that the fast loop decodes all of a short output too, and the slack.
uint64_t first_capacity(uint64_t deflate_size, uint64_t limit) {
  uint64_t most = deflate_max_output(deflate_size + 1);
  uint64_t cap = limit;
  if (limit == kNoOutputLimit) {
    cap = deflate_size > (~static_cast<uint64_t>(0) - 1024) / 4 ? ~static_cast<uint64_t>(0) : deflate_size * 4 + 1024;
  }
  if (cap > most) cap = most;
  const uint64_t extra = kMostStepOutput + kSlack;
  return cap > ~static_cast<uint64_t>(0) - extra ? ~static_cast<uint64_t>(0) : cap + extra;
}

// A growing output for a whole stream, appended to vec.
__attribute__((always_inline)) inline bool open_output(Output& o, bn::vector<uint8_t>& vec, uint64_t limit, uint64_t capacity) {
  if (capacity > vec.capacity() && (capacity > static_cast<size_t>(-1) || !vec.try_reserve(static_cast<size_t>(capacity))))
    return BN_REFUSED_ALLOCATION(capacity);
  o.vec = &vec;
  o.base = vec.data();
  o.ptr = o.base + vec.size();
  o.limit = limit;
  o.pause = ~static_cast<uint64_t>(0);
  o.fixed = false;
  set_stop(o);
  return true;
}

__attribute__((always_inline)) inline void close_output(Output& o) { o.vec->resize_for_overwrite(static_cast<size_t>(o.ptr - o.base)); }

// Header, blocks and the deflate data's end: deflate_end receives the offset of the trailer.
// Inlined into each entry point, as are the helpers above and below: for a tiny stream the
// calls' own cost is a fair part of the whole.
__attribute__((always_inline)) inline bool inflate_whole(const uint8_t* src, uint64_t len, bn::vector<uint8_t>& out, uint64_t limit, uint64_t& deflate_end) {
  out.clear();
  if (len < 6) return BN_REFUSED(kTruncatedReason, kNoOffset);  // header and trailer
  if (!header_accepted(src)) return false;
  // The deflate data ends at least 4 bytes before len: the trailer follows it.
  Stream s;
  open_stream(s, src + 2, len - 6, nullptr);
  first_refill(s.bits);
  Output o;
  if (!open_output(o, out, limit, first_capacity(len - 6, limit))) return false;
  const Status status = run_blocks(s, o);
  close_output(o);
  release_stream(s);
  if (status != Status::kEndOfBlock) return false;
  deflate_end = len - 4 - unread_bytes(s.bits);
  return true;
}

__attribute__((always_inline)) inline bool inflate_exact(const uint8_t* src, uint64_t len, bn::vector<uint8_t>& out, uint64_t limit) {
  uint64_t end = 0;
  if (!inflate_whole(src, len, out, limit, end)) return false;
  if (end != len - 4) return BN_REFUSED(kDataAfterReason, kNoOffset);  // nothing before the trailer
  if (load_be32(src + end) != adler32(out.data(), out.size())) return BN_REFUSED(kAdlerReason, kNoOffset);
  return true;
}

}  // namespace

bool Inflater::start(const bn::vector<ByteSpan>& spans) { return start(spans, kNoOutputLimit); }

bool Inflater::start(const bn::vector<ByteSpan>& spans, uint64_t output_limit) {
  close();
  input.clear();
  output.clear();
  consumed = 0;
  uint64_t total = 0;
  if (!span_bytes(spans, total)) return false;
  if (total > static_cast<size_t>(-1) || !input.try_reserve(static_cast<size_t>(total)))
    return BN_REFUSED_ALLOCATION(total);
  input.resize_for_overwrite(static_cast<size_t>(total));
  uint8_t* to = input.data();
  for (size_t i = 0; i < spans.size(); i++) {
    if (spans[i].size == 0) continue;  // an empty span may have no data pointer
    bn_memcpy(to, spans[i].data, static_cast<size_t>(spans[i].size));
    to += spans[i].size;
  }
  return inflate_exact(input.data(), input.size(), output, output_limit);
}

bool Inflater::inflate_bytes(const uint8_t* src, size_t len, bn::vector<uint8_t>& out) {
  return inflate_bytes(src, len, out, kNoOutputLimit);
}

bool Inflater::inflate_bytes(const uint8_t* src, size_t len, bn::vector<uint8_t>& out, uint64_t output_limit) {
  out.clear();
  if (src == nullptr || len == 0) return BN_REFUSED(kTruncatedReason, kNoOffset);  // no bytes at all
  // Decoded in place: the bytes are only read, so no copy of them is needed.
  return inflate_exact(src, len, out, output_limit);
}

bool Inflater::inflate_zlib_stream(const bn::vector<uint8_t>& in, bn::vector<uint8_t>& out) {
  return inflate_exact(in.data(), in.size(), out, kNoOutputLimit);
}

bool Inflater::inflate_zlib_prefix(const uint8_t* src, size_t len, bn::vector<uint8_t>& out, uint64_t output_limit,
                                   size_t& stream_length) {
  out.clear();
  stream_length = 0;
  if (src == nullptr) return BN_REFUSED(kTruncatedReason, kNoOffset);  // no bytes at all
  uint64_t end = 0;
  if (!inflate_whole(src, len, out, output_limit, end)) return false;
  if (!available(len, end, 4)) return BN_REFUSED(kTruncatedReason, kNoOffset);
  if (load_be32(src + end) != adler32(out.data(), out.size())) return BN_REFUSED(kAdlerReason, kNoOffset);
  stream_length = static_cast<size_t>(end + 4);
  return true;
}

namespace {

// A distance main table in which no code is assigned.
struct NoCodeTable {
  uint32_t entries[1u << kDistanceTableBits];
};
constexpr NoCodeTable no_code_table() {
  NoCodeTable t{};
  for (uint32_t& e : t.entries) e = kNoCode;
  return t;
}
constexpr NoCodeTable kNoDistanceTable = no_code_table();

// The table's lookup table holds entries for role and has its full main table.
bool built_as(const HuffmanTable& t, Role role) {
  return t.lookup_role == static_cast<uint32_t>(role) && t.lookup_main_bits == main_table_bits(role) &&
         t.lookup.size() >= (static_cast<size_t>(1) << t.lookup_main_bits);
}

// A copy of t with its lookup table rebuilt for role, from counts and symbols.
bool rebuild_as(const HuffmanTable& t, Role role, HuffmanTable& copy) {
  size_t n = t.counts[0];
  for (uint32_t len = 1; len <= 15; len++) n += t.counts[len];
  bn::vector<uint32_t> lengths;
  lengths.resize(n, 0);
  size_t index = 0;
  for (uint32_t len = 1; len <= 15; len++) {
    for (uint32_t k = 0; k < t.counts[len]; k++, index++) {
      if (index >= t.symbols.size() || t.symbols[index] >= n) return false;
      lengths[t.symbols[index]] = len;
    }
  }
  if (!build_table_for(lengths.data(), n, copy, true, role)) return false;
  copy.valid = t.valid;
  return true;
}

}  // namespace

bool Inflater::decode_compressed_block(BitReader& reader, const HuffmanTable& lit, const HuffmanTable& dist,
                                       bn::vector<uint8_t>& out) {
  if (!lit.valid) return false;
  // Tables made by build_huffman_table hold entries for the role their size suggests; one used
  // in the other role is rebuilt for it first.
  HuffmanTable lit_copy;
  HuffmanTable dist_copy;
  const HuffmanTable* l = &lit;
  const HuffmanTable* d = &dist;
  if (!built_as(lit, Role::kLiteral)) {
    if (!rebuild_as(lit, Role::kLiteral, lit_copy)) return false;
    l = &lit_copy;
  }
  if (dist.valid && !built_as(dist, Role::kDistance) && rebuild_as(dist, Role::kDistance, dist_copy)) d = &dist_copy;
  // Without a usable distance table, one that fails every distance code.
  const uint32_t* dt = d->valid && built_as(*d, Role::kDistance) ? d->lookup.data() : kNoDistanceTable.entries;
  // The decoder wants zeros above the buffered bits, and room for a word above them.
  if (reader.bit_count > 56 || reader.pos > reader.size) return false;
  const uint64_t buffered = reader.bit_buffer & ((static_cast<uint64_t>(1) << reader.bit_count) - 1);
  Bits b = {reader.data, reader.size, reader.pos, buffered, reader.bit_count, 0, nullptr};
  Output o;
  if (!open_output(o, out, kNoOutputLimit, out.size())) return false;
  const Status status = decode_block(b, l->lookup.data(), dt, l->lookup_pairs, o);
  close_output(o);
  if (status != Status::kEndOfBlock) return refuse(status);
  if (!within_data(b)) return refuse(Status::kTruncated);
  // Hand back the whole bytes read ahead, as a reader that loads only what it needs would.
  uint32_t count = b.count - 8 * b.overread;
  while (count >= 8 && b.pos > 0) {
    b.pos--;
    count -= 8;
  }
  reader.pos = b.pos;
  reader.bit_count = count;
  reader.bit_buffer = b.buffer & ((static_cast<uint64_t>(1) << count) - 1);
  return true;
}

}  // namespace png
}  // namespace bn
