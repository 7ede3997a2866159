// zlib stream decoding. The decoder reads 64-bit words of input into a bit buffer and decodes
// symbols with HuffmanTable::fast (decode_table.h). Its answers are those of the plain
// one-bit-at-a-time decoder (tests/deflate/reference_inflate.cpp, compared in the tests): where
// a lookup needs bits past the end of the deflate data it sees zero bits, and the stream fails
// only once bits beyond the end are really consumed.
#include "codec/deflate/inflater.h"

#include "codec/bytes.h"
#include "codec/deflate/checksum.h"
#include "codec/deflate/decode_table.h"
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

using namespace table_entry;

// Deflate expands at most 258 bytes per 2 bits of input (a length-258 match with 1-bit codes).
const uint64_t kMaxExpansion = 1032;
// Match copies may write up to 31 bytes past their end (8- and 16-byte steps), so the output's
// storage is kept this much larger than what it holds.
const uint64_t kSlack = 64;

// The reader: bit_buffer holds count valid bits (at least 56 after a refill); bits above count
// are zero or the true next bits of the input. Past the end of the data, refills add zero bytes
// and count them in overread; consumed bits beyond the data are a failure, found at the next
// refill or at the end of the block.
struct Bits {
  const uint8_t* data;
  uint64_t size;
  uint64_t pos;  // bytes of data loaded into the buffer
  uint64_t buffer;
  uint32_t count;
  uint32_t overread;  // zero bytes loaded past the end
};

uint64_t load_word(const uint8_t* p) {
  uint64_t v;
  __builtin_memcpy(&v, p, 8);  // x86-64: little-endian, as the bit order wants
  return v;
}

// Near the end of the data: one byte at a time, zeros past the end. False once bits past the
// end have been consumed.
__attribute__((noinline)) bool refill_slow(Bits& b) {
  while (b.count < 56) {
    if (b.pos < b.size) {
      b.buffer |= static_cast<uint64_t>(b.data[b.pos]) << b.count;
      b.pos++;
    } else {
      b.overread++;
    }
    b.count += 8;
  }
  return static_cast<uint64_t>(b.overread) * 8 <= b.count;
}

inline bool refill(Bits& b) {
  if (available(b.size, b.pos, 8)) {
    b.buffer |= load_word(b.data + b.pos) << b.count;
    b.pos += (63 - b.count) >> 3;
    b.count |= 56;
    return true;
  }
  return refill_slow(b);
}

inline uint32_t peek(const Bits& b, uint32_t n) {
  return static_cast<uint32_t>(b.buffer & ((static_cast<uint64_t>(1) << n) - 1));
}
inline void consume(Bits& b, uint32_t n) {
  b.buffer >>= n;
  b.count -= n;
}
// n <= 32 bits, after a refill that holds them.
inline uint32_t take(Bits& b, uint32_t n) {
  uint32_t v = peek(b, n);
  consume(b, n);
  return v;
}

// Drops the bits up to the next byte boundary. False when bits past the end were consumed.
bool align_to_byte(Bits& b) {
  consume(b, b.count % 8);
  return static_cast<uint64_t>(b.overread) * 8 <= b.count;
}

// Index of the next unconsumed byte of data, after align_to_byte succeeded.
uint64_t byte_position(const Bits& b) { return b.pos - (b.count / 8 - b.overread); }

void restart_at(Bits& b, uint64_t pos) {
  b.pos = pos;
  b.buffer = 0;
  b.count = 0;
  b.overread = 0;
}

// The entry of a code longer than the main table, from the link e.
inline uint32_t follow_link(const uint32_t* t, uint64_t buffer, uint32_t e) {
  return t[value(e) + static_cast<uint32_t>((buffer >> total_bits(e)) & ((1u << code_length(e)) - 1))];
}

// The table entry for the bits in the buffer, through the subtable when the code is long.
inline uint32_t lookup(const HuffmanTable& t, uint64_t buffer) {
  uint32_t e = t.fast[buffer & ((static_cast<uint64_t>(1) << t.fast_bits) - 1)];
  if (e & kLink) e = follow_link(t.fast.data(), buffer, e);
  return e;
}

// The output: bytes go to ptr; stop is where a write must first ask for room, so that every
// write below it stays within limit and leaves kSlack bytes of storage behind it.
struct Output {
  bn::vector<uint8_t>* vec;
  uint8_t* base;
  uint8_t* ptr;
  uint8_t* stop;
  uint64_t limit;
};

uint64_t saturating_add(uint64_t a, uint64_t b) { return a > ~static_cast<uint64_t>(0) - b ? ~static_cast<uint64_t>(0) : a + b; }

void set_stop(Output& o) {
  uint64_t cap = o.vec->capacity();
  uint64_t room = cap > kSlack ? cap - kSlack : 0;
  if (room > o.limit) room = o.limit;
  o.stop = o.base + room;
}

// Grows the storage to the given capacity (not below what is written).
bool grow_to(Output& o, uint64_t cap) {
  uint64_t written = static_cast<uint64_t>(o.ptr - o.base);
  o.vec->resize_for_overwrite(written);
  if (cap > static_cast<size_t>(-1) || !o.vec->try_reserve(static_cast<size_t>(cap))) return false;
  o.base = o.vec->data();
  o.ptr = o.base + written;
  set_stop(o);
  return true;
}

// Room for n more bytes: false when they would pass the limit or memory is refused.
__attribute__((noinline)) bool make_room(Output& o, uint64_t n) {
  uint64_t written = static_cast<uint64_t>(o.ptr - o.base);
  if (n > o.limit - written) return false;
  uint64_t need = written + n + kSlack;
  uint64_t cap = o.vec->capacity();
  uint64_t grown = cap > ~static_cast<uint64_t>(0) / 2 ? ~static_cast<uint64_t>(0) : cap * 2;
  if (grown < need) grown = need;
  uint64_t most = saturating_add(o.limit, kSlack);
  if (grown > most) grown = most;
  return grow_to(o, grown);
}

void open_output(Output& o, bn::vector<uint8_t>& vec, uint64_t limit) {
  o.vec = &vec;
  o.base = vec.data();
  o.ptr = o.base + vec.size();
  o.limit = limit;
  set_stop(o);
}

void close_output(Output& o) { o.vec->resize_for_overwrite(static_cast<size_t>(o.ptr - o.base)); }

// Match copies from src, distance bytes before dst, up to end. Each load reads bytes already
// final: with distance >= 16 a 16-byte load lies wholly before its store, with distance >= 8 an
// 8-byte one. Both run up to 31 bytes past end.
inline void copy_far(uint8_t* dst, const uint8_t* src, const uint8_t* end) {
  do {
    uint8_t v[16];
    __builtin_memcpy(v, src, 16);
    __builtin_memcpy(dst, v, 16);
    __builtin_memcpy(v, src + 16, 16);
    __builtin_memcpy(dst + 16, v, 16);
    dst += 32;
    src += 32;
  } while (dst < end);
}

inline void copy_near(uint8_t* dst, const uint8_t* src, const uint8_t* end) {
  do {
    uint64_t v;
    __builtin_memcpy(&v, src, 8);
    __builtin_memcpy(dst, &v, 8);
    __builtin_memcpy(&v, src + 8, 8);
    __builtin_memcpy(dst + 8, &v, 8);
    dst += 16;
    src += 16;
  } while (dst < end);
}

// Copies length bytes from distance back; the source may overlap what is being written.
// Writes up to 31 bytes past the end (within kSlack).
inline void copy_match(uint8_t* dst, uint32_t distance, uint32_t length) {
  uint8_t* const end = dst + length;
  if (distance >= 16) {
    copy_far(dst, dst - distance, end);
    return;
  }
  if (distance >= 8) {
    copy_near(dst, dst - distance, end);
    return;
  }
  if (distance == 1) {
    uint64_t v[4];
    v[0] = v[1] = v[2] = v[3] = 0x0101010101010101ull * dst[-1];
    do {
      __builtin_memcpy(dst, v, 32);
      dst += 32;
    } while (dst < end);
    return;
  }
  // Distances 2..7: steps of distance bytes, each making distance more bytes final, until the
  // copy is as long as the smallest multiple of distance of at least 8. The pattern repeats
  // with that period, so from there on copies from one period back read only final bytes.
  static const uint8_t kPeriod[8] = {0, 0, 8, 9, 8, 10, 12, 14};
  const uint32_t period = kPeriod[distance];
  const uint8_t* src = dst - distance;
  uint8_t* const first = length < period ? end : dst + period;
  do {
    uint64_t v;
    __builtin_memcpy(&v, src, 8);
    __builtin_memcpy(dst, &v, 8);
    dst += distance;
    src += distance;
  } while (dst < first);
  if (dst >= end) return;
  // Once twice the period is final, 16-byte copies from two periods back read only final bytes.
  uint8_t* const start = end - length;
  uint8_t* const twice = start + 2 * period;
  if (end <= twice) {
    copy_near(dst, dst - period, end);
    return;
  }
  copy_near(dst, dst - period, twice);
  dst = start + 2 * period;
  copy_far(dst, dst - 2 * period, end);
}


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
  return t.fast_role == static_cast<uint32_t>(role) && t.fast.size() >= (static_cast<size_t>(1) << t.fast_bits) &&
         t.fast_bits == (role == Role::kLiteral ? kLiteralTableBits : kDistanceTableBits);
}

// Refills the decoder's local reader state: the word-wise step inline, the slow one through
// bits.
inline bool refill_locals(Bits& bits, int64_t last_word, int64_t& pos, uint64_t& buf, uint32_t& count) {
  if (pos <= last_word) {
    buf |= load_word(bits.data + pos) << count;
    pos += (63 - count) >> 3;
    count |= 56;
    return true;
  }
  bits.pos = static_cast<uint64_t>(pos);
  bits.buffer = buf;
  bits.count = count;
  bool fine = refill_slow(bits);
  pos = static_cast<int64_t>(bits.pos);
  buf = bits.buffer;
  count = bits.count;
  return fine;
}

// Room for n bytes at ptr, updating the decoder's local output state.
inline bool room_locals(Output& o, uint64_t n, uint8_t*& ptr, uint8_t*& stop) {
  if (static_cast<uint64_t>(stop - ptr) >= n) return true;
  o.ptr = ptr;
  if (!make_room(o, n)) return false;
  ptr = o.ptr;
  stop = o.stop;
  return true;
}

// The body of one Huffman-coded block, through its end-of-block symbol. The reader and output
// state live in locals (kept in registers); they go back to bits and o around the slow paths
// and at the end. Each entry is looked up as soon as its bits are in the buffer, ahead of the
// work on the previous symbol.
bool decode_block(Bits& bits, const HuffmanTable& lit, const HuffmanTable& dist, Output& o) {
  // Main tables of fixed sizes: the masks are constants.
  const uint64_t lmask = (static_cast<uint64_t>(1) << kLiteralTableBits) - 1;
  const uint64_t dmask = (static_cast<uint64_t>(1) << kDistanceTableBits) - 1;
  if (!lit.valid || !built_as(lit, Role::kLiteral)) return false;
  // Without a usable distance table, one that fails every distance code.
  const bool have_dist = dist.valid && built_as(dist, Role::kDistance);
  const uint32_t* const lt = lit.fast.data();
  const uint32_t* const dt = have_dist ? dist.fast.data() : kNoDistanceTable.entries;
  const uint8_t* const data = bits.data;
  // A whole word can be loaded at pos while pos <= last_word.
  const int64_t last_word = static_cast<int64_t>(bits.size) - 8;
  int64_t pos = static_cast<int64_t>(bits.pos);
  uint64_t buf = bits.buffer;
  uint32_t count = bits.count;
  uint8_t* ptr = o.ptr;
  uint8_t* stop = o.stop;
  bool ok = false;

  if (!refill_locals(bits, last_word, pos, buf, count)) return false;
  uint32_t e = lt[buf & lmask];

  // The fast loop: while one more step's input (at most two word refills, 7 bytes each) and
  // output (three literals, or two literals and a match of at most 258 bytes) are surely
  // there, it reads and writes without checking either. It leaves, with the same state, for
  // the careful loop below.
  const int64_t fast_last_word = last_word - 16;
  const ptrdiff_t kMostStepOutput = 2 + 258;
  while (pos <= fast_last_word && stop - ptr >= kMostStepOutput) {
    // Here count >= 56 and e is the entry for the buffer's low bits.
    if (e & kLiteral) {
      buf >>= total_bits(e);
      count -= total_bits(e);
      *ptr++ = static_cast<uint8_t>(value(e));
      e = lt[buf & lmask];
      if (e & kLiteral) {
        buf >>= total_bits(e);
        count -= total_bits(e);
        *ptr++ = static_cast<uint8_t>(value(e));
        e = lt[buf & lmask];
        if (e & kLiteral) {
          buf >>= total_bits(e);
          count -= total_bits(e);
          *ptr++ = static_cast<uint8_t>(value(e));
          buf |= load_word(data + pos) << count;
          pos += (63 - count) >> 3;
          count |= 56;
          e = lt[buf & lmask];
          continue;
        }
      }
    }
    if (e & kExceptional) {
      if (e & kLink) {
        e = follow_link(lt, buf, e);
        if (e & kLiteral) {
          buf >>= total_bits(e);
          count -= total_bits(e);
          *ptr++ = static_cast<uint8_t>(value(e));
          buf |= load_word(data + pos) << count;
          pos += (63 - count) >> 3;
          count |= 56;
          e = lt[buf & lmask];
          continue;
        }
      }
      if (e & kEndOfBlock) {
        buf >>= total_bits(e);
        count -= total_bits(e);
        ok = true;
        goto done;
      }
      if (e & kExceptional) goto done;  // 286, 287 and codes that are not assigned
    }
    {
      if (count < 48) {
        buf |= load_word(data + pos) << count;
        pos += (63 - count) >> 3;
        count |= 56;
      }
      uint32_t match_length = value(e) + extra_value(buf, e);
      buf >>= total_bits(e);
      count -= total_bits(e);
      uint32_t d = dt[buf & dmask];
      if (d & kExceptional) {
        if (!(d & kLink)) goto done;  // distance symbols 30, 31 and codes that are not assigned
        d = follow_link(dt, buf, d);
        if (d & kExceptional) goto done;
      }
      uint32_t distance = value(d) + extra_value(buf, d);
      buf >>= total_bits(d);
      count -= total_bits(d);
      buf |= load_word(data + pos) << count;
      pos += (63 - count) >> 3;
      count |= 56;
      e = lt[buf & lmask];
      if (distance > static_cast<uint64_t>(ptr - o.base)) goto done;
      copy_match(ptr, distance, match_length);
      ptr += match_length;
    }
  }

  for (;;) {
    // Here count >= 26 and e is the entry for the buffer's low bits.
    if (e & kLiteral) {
      // Three literals per refill: after one refill (56 bits) the third lookup still has 26.
      buf >>= total_bits(e);
      count -= total_bits(e);
      if (!room_locals(o, 1, ptr, stop)) break;
      *ptr++ = static_cast<uint8_t>(value(e));
      e = lt[buf & lmask];
      if (e & kLiteral) {
        buf >>= total_bits(e);
        count -= total_bits(e);
        if (!room_locals(o, 1, ptr, stop)) break;
        *ptr++ = static_cast<uint8_t>(value(e));
        e = lt[buf & lmask];
        if (e & kLiteral) {
          buf >>= total_bits(e);
          count -= total_bits(e);
          if (!room_locals(o, 1, ptr, stop)) break;
          *ptr++ = static_cast<uint8_t>(value(e));
          if (!refill_locals(bits, last_word, pos, buf, count)) break;
          e = lt[buf & lmask];
          continue;
        }
      }
    }
    if (e & kExceptional) {
      if (e & kLink) {
        e = follow_link(lt, buf, e);
        if (e & kLiteral) {
          buf >>= total_bits(e);
          count -= total_bits(e);
          if (!room_locals(o, 1, ptr, stop)) break;
          *ptr++ = static_cast<uint8_t>(value(e));
          if (!refill_locals(bits, last_word, pos, buf, count)) break;
          e = lt[buf & lmask];
          continue;
        }
      }
      if (e & kEndOfBlock) {
        buf >>= total_bits(e);
        count -= total_bits(e);
        ok = true;
        break;
      }
      if (e & kExceptional) break;  // 286, 287 and codes that are not assigned
    }
    // A length: its code and extra bits, then the distance code and its: at most 48 bits.
    if (count < 48 && !refill_locals(bits, last_word, pos, buf, count)) break;
    uint32_t match_length = value(e) + extra_value(buf, e);
    buf >>= total_bits(e);
    count -= total_bits(e);
    uint32_t d = dt[buf & dmask];
    if (d & kExceptional) {
      if (!(d & kLink)) break;  // distance symbols 30, 31 and codes that are not assigned
      d = follow_link(dt, buf, d);
      if (d & kExceptional) break;
    }
    uint32_t distance = value(d) + extra_value(buf, d);
    buf >>= total_bits(d);
    count -= total_bits(d);
    if (!refill_locals(bits, last_word, pos, buf, count)) break;
    e = lt[buf & lmask];
    if (distance > static_cast<uint64_t>(ptr - o.base)) break;
    if (!room_locals(o, match_length, ptr, stop)) break;
    copy_match(ptr, distance, match_length);
    ptr += match_length;
  }
done:
  bits.pos = static_cast<uint64_t>(pos);
  bits.buffer = buf;
  bits.count = count;
  o.ptr = ptr;
  return ok;
}

bool stored_block(Bits& b, Output& o) {
  if (!align_to_byte(b)) return false;
  uint64_t pos = byte_position(b);
  if (!available(b.size, pos, 4)) return false;
  uint32_t len = load_le16(b.data + pos);
  uint32_t nlen = load_le16(b.data + pos + 2);
  if ((len ^ nlen) != 0xFFFF) return false;
  pos += 4;
  if (!available(b.size, pos, len)) return false;
  if (static_cast<uint64_t>(o.stop - o.ptr) < len && !make_room(o, len)) return false;
  bn_memcpy(o.ptr, b.data + pos, len);
  o.ptr += len;
  restart_at(b, pos + len);
  return true;
}

// Code lengths of a dynamic block, then its literal/length and distance tables.
bool read_code_lengths(Bits& b, HuffmanTable& cl, HuffmanTable& lit, HuffmanTable& dist) {
  if (!refill(b)) return false;
  const uint32_t nlit = take(b, 5) + 257;
  const uint32_t ndist = take(b, 5) + 1;
  const uint32_t ncl = take(b, 4) + 4;
  uint32_t cl_lengths[19] = {};
  for (uint32_t i = 0; i < ncl; i++) {
    if (!refill(b)) return false;
    cl_lengths[kCodeLengthOrder[i]] = take(b, 3);
  }
  if (!build_decode_table(cl_lengths, 19, cl, false, Role::kCodeLength)) return false;

  // nlit + ndist <= 288 + 32
  uint32_t lengths[kMaxDecodeSymbols];
  const uint32_t total = nlit + ndist;
  uint32_t have = 0;
  while (have < total) {
    if (!refill(b)) return false;
    uint32_t e = lookup(cl, b.buffer);
    if (e & kExceptional) return false;  // a code that is not assigned
    uint32_t s = value(e);
    consume(b, total_bits(e));
    if (s < 16) {
      lengths[have++] = s;
      continue;
    }
    uint32_t repeat = 0;
    uint32_t length = 0;
    if (s == 16) {
      if (have == 0) return false;  // nothing to repeat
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
  if (!build_decode_table(lengths, nlit, lit, false, Role::kLiteral)) return false;
  // All zero gives a valid empty table: literals decode, the first length symbol fails.
  return build_decode_table(lengths + nlit, ndist, dist, true, Role::kDistance);
}

bool dynamic_tables(Bits& reader, HuffmanTable& cl, HuffmanTable& lit, HuffmanTable& dist) {
  // A local copy the compiler can keep in registers; reader takes it back on success.
  Bits b = reader;
  if (!read_code_lengths(b, cl, lit, dist)) return false;
  reader = b;
  return true;
}

// The blocks after the header; on success b stands byte-aligned just after the final block.
bool inflate_blocks(Bits& b, Output& o) {
  HuffmanTable cl;
  HuffmanTable lit;
  HuffmanTable dist;
  for (;;) {
    if (!refill(b)) return false;
    uint32_t final_block = take(b, 1);
    uint32_t type = take(b, 2);
    if (type == 0) {
      if (!stored_block(b, o)) return false;
    } else if (type == 1) {
      const HuffmanTable& fixed_lit = Inflater::fixed_literal_table();
      const HuffmanTable& fixed_dist = Inflater::fixed_distance_table();
      if (!decode_block(b, fixed_lit, fixed_dist, o)) return false;
    } else if (type == 2) {
      if (!dynamic_tables(b, cl, lit, dist)) return false;
      if (!decode_block(b, lit, dist, o)) return false;
    } else {
      return false;
    }
    if (final_block) return align_to_byte(b);
  }
}

bool header_ok(const uint8_t* p) {
  uint32_t cmf = p[0];
  uint32_t flg = p[1];
  if ((cmf & 0x0F) != 8) return false;  // CM: deflate
  if (flg & 0x20) return false;         // FDICT: no preset dictionary here
  return (cmf * 256 + flg) % 31 == 0;   // window bits and FLEVEL are not examined
}

// Capacity to reserve before decoding deflate_size bytes: what the stream could produce, no
// more than the limit; without a limit a first guess that grows.
uint64_t first_capacity(uint64_t deflate_size, uint64_t limit) {
  uint64_t most = deflate_size > ~static_cast<uint64_t>(0) / kMaxExpansion - 1 ? ~static_cast<uint64_t>(0)
                                                                                : (deflate_size + 1) * kMaxExpansion;
  uint64_t cap = limit != kNoOutputLimit ? limit : saturating_add(deflate_size, deflate_size) * 2 + 1024;
  if (cap > most) cap = most;
  return saturating_add(cap, kSlack);
}

// Header, blocks and the deflate data's end: deflate_end receives the offset of the trailer.
bool inflate_stream(const uint8_t* src, uint64_t len, bn::vector<uint8_t>& out, uint64_t limit, uint64_t& deflate_end) {
  out.clear();
  if (len < 6 || !header_ok(src)) return false;
  // The deflate data ends at least 4 bytes before len: the trailer follows it.
  Bits b = {src + 2, len - 6, 0, 0, 0, 0};
  Output o;
  open_output(o, out, limit);
  uint64_t cap = first_capacity(b.size, limit);
  if (cap > out.capacity() && !grow_to(o, cap)) return false;
  bool ok = inflate_blocks(b, o);
  close_output(o);
  if (!ok) return false;
  deflate_end = 2 + byte_position(b);
  return true;
}

bool inflate_exact(const uint8_t* src, uint64_t len, bn::vector<uint8_t>& out, uint64_t limit) {
  uint64_t end = 0;
  if (!inflate_stream(src, len, out, limit, end)) return false;
  if (end != len - 4) return false;  // nothing between the last block and the trailer
  return load_be32(src + end) == adler32(out.data(), out.size());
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
  if (total > static_cast<size_t>(-1) || !input.try_reserve(static_cast<size_t>(total))) return false;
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
  if (src == nullptr || len == 0) return false;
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
  if (src == nullptr) return false;
  uint64_t end = 0;
  if (!inflate_stream(src, len, out, output_limit, end)) return false;
  if (!available(len, end, 4) || load_be32(src + end) != adler32(out.data(), out.size())) return false;
  stream_length = static_cast<size_t>(end + 4);
  return true;
}

namespace {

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
  if (!build_decode_table(lengths.data(), n, copy, true, role)) return false;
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
  // The decoder wants zeros above the buffered bits, and room for a word above them.
  if (reader.bit_count > 56 || reader.pos > reader.size) return false;
  const uint64_t buffered = reader.bit_buffer & ((static_cast<uint64_t>(1) << reader.bit_count) - 1);
  Bits b = {reader.data, reader.size, reader.pos, buffered, reader.bit_count, 0};
  Output o;
  open_output(o, out, kNoOutputLimit);
  bool ok = decode_block(b, *l, *d, o);
  close_output(o);
  if (!ok || static_cast<uint64_t>(b.overread) * 8 > b.count) return false;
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
