// The pieces of the Inflater shared by its whole-buffer and streaming entry points: the bit
// reader over the deflate data (which may lie in several pieces, as a zlib stream does in PNG
// chunks), the output (a growing vector, or a fixed window in streaming), and the block
// decoder. One decoder serves both: only where its output goes and when it stops differ.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "codec/bytes.h"
#include "codec/cpu/cpu.h"
#include "codec/deflate/decode_table.h"
#include "codec/deflate/inflater.h"
#include "codec/refusal.h"
#include "crt/vector.h"

namespace bn {
namespace png {
namespace inflate {

// Refusal reasons of rules checked at more than one site.
constexpr const char* kTruncatedReason = "zlib: stream truncated";
constexpr const char* kAdlerReason = "zlib: Adler-32 mismatch";
// Bytes between the end of the final block and the trailer.
constexpr const char* kDataAfterReason = "zlib: data after the stream";

// Match copies and literal stores may write up to this many bytes past their end, so the
// output's storage is kept this much larger than what it holds.
const uint64_t kSlack = 64;
// The most one step of the fast loop writes: two literal pairs and a 258-byte match.
const uint64_t kMostStepOutput = 4 + 258;
// A window's history: the longest distance a match may reach back.
const uint64_t kHistory = 32768;

// The deflate data after the current piece: the spans from next on, of which only left more
// bytes belong to the data (the zlib trailer follows).
struct Pieces {
  const ByteSpan* spans;
  size_t count;
  size_t next;
  uint64_t left;
};

// The reader: buffer holds count valid bits (at least 56 after a refill); bits above count are
// zero or the true next bits of the input. data, size and pos are the current piece; past the
// end of the last piece, refills add zero bytes and count them in overread; consumed bits
// beyond the data are a failure, found at the next refill or at the end of the block.
struct Bits {
  const uint8_t* data;
  uint64_t size;
  uint64_t pos;  // bytes of the piece loaded into the buffer
  uint64_t buffer;
  uint32_t count;
  uint32_t overread;  // zero bytes loaded past the end
  Pieces* pieces;     // null: no piece after this one
};

// The n < 8 bytes at p, as the low bytes of a word: two loads that overlap (the bytes they
// share are the same), not a load a byte.
inline uint64_t load_le_short(const uint8_t* p, uint64_t n) {
  if (n >= 4) {
    uint32_t first, last;
    __builtin_memcpy(&first, p, 4);
    __builtin_memcpy(&last, p + n - 4, 4);
    return first | static_cast<uint64_t>(last) << (8 * (n - 4));
  }
  if (n >= 2) {
    uint16_t first, last;
    __builtin_memcpy(&first, p, 2);
    __builtin_memcpy(&last, p + n - 2, 2);
    return first | static_cast<uint64_t>(last) << (8 * (n - 2));
  }
  return n == 1 ? p[0] : 0;
}

// Moves the reader to the start of the next piece that holds data; false when there is none.
bool next_piece(Bits& b);

// Near the end of a piece: one byte at a time, going on into the next piece, zeros past the
// last. False once bits past the end have been consumed.
bool refill_slow(Bits& b);

inline bool refill(Bits& b) {
  if (b.pos <= b.size && b.size - b.pos >= 8) {
    b.buffer |= load_le64_unaligned(b.data + b.pos) << b.count;
    b.pos += (63 - b.count) >> 3;
    b.count |= 56;
    return true;
  }
  return refill_slow(b);
}

// refill on a reader just opened on data in one piece (pos 0, nothing buffered, no next piece):
// the same state, without the tests for a later position or a next piece. A tiny stream's data
// is shorter than a word: its bytes, and zeros counted after them.
inline void first_refill(Bits& b) {
  if (b.size >= 8) {
    b.buffer = load_le64_unaligned(b.data);
    b.pos = 7;
    b.overread = 0;
  } else {
    b.buffer = load_le_short(b.data, b.size);
    b.pos = b.size;
    b.overread = static_cast<uint32_t>(7 - b.size);
  }
  b.count = 56;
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

// No bits past the end of the data have been consumed.
inline bool within_data(const Bits& b) { return static_cast<uint64_t>(b.overread) * 8 <= b.count; }

// Whole bytes of the data not yet consumed (exact once the reader is aligned to a byte).
inline uint64_t unread_bytes(const Bits& b) {
  const uint32_t buffered = b.count / 8;
  uint64_t n = (buffered > b.overread ? buffered - b.overread : 0) + (b.size - b.pos);
  if (b.pieces != nullptr) n += b.pieces->left;
  return n;
}

// The output: bytes go to ptr; base is the start of the history (of the whole output, or of
// the window). stop is where a write must first ask for room, so that every write below it
// stays within limit and leaves kSlack bytes of storage behind it. A Huffman block pauses at
// the first symbol that starts at or past base + pause (streaming); a fixed output never grows.
struct Output {
  bn::vector<uint8_t>* vec;
  uint8_t* base;
  uint8_t* ptr;
  uint8_t* stop;
  uint64_t limit;  // bytes allowed from base on
  uint64_t pause;
  bool fixed;
};

inline void set_stop(Output& o) {
  const uint64_t cap = o.vec->capacity();
  uint64_t room = cap > kSlack ? cap - kSlack : 0;
  if (room > o.limit) room = o.limit;
  o.stop = o.base + room;
}
// Room for n more bytes: false, the refusal recorded, when they would pass the limit or memory
// is refused.
bool make_room(Output& o, uint64_t n);

// A block's tables, and what the decoder reads them from.
struct BlockTables {
  uint32_t lit[kLiteralTableSize];
  uint32_t dist[kDistanceTableSize];
};

// What a block's decoding came to. The failures of the block bodies are told apart by the
// status alone, so that the hot loops only leave with a value; run_blocks records the reason
// once, outside them (refuse).
enum class Status {
  kFailed,      // refused, the reason already recorded
  kEndOfBlock,
  kPaused,
  kBadSymbol,   // length symbol 286 or 287, distance symbol 30 or 31
  kNoSuchCode,  // a code that no symbol has (an incomplete code, or no distance codes at all)
  kTooFarBack,  // a distance beyond the output so far
  kTruncated,   // bits past the end of the deflate data consumed
};

// Any status but the end of a block or a pause is a failure.
inline bool failed(Status s) { return s != Status::kEndOfBlock && s != Status::kPaused; }

// The failure for an exceptional entry that is neither a link nor the end of a block: a code
// that no symbol has consumes no bits (table_entry::kNoCode), a reserved symbol its code's.
inline Status unusable_code(uint32_t e) {
  return table_entry::total_bits(e) == 0 ? Status::kNoSuchCode : Status::kBadSymbol;
}

// Records the reason for a failed status (nothing for kFailed, whose reason is recorded); false.
bool refuse(Status s);

// The body of one Huffman-coded block, from its first symbol through its end-of-block symbol:
// lit and dist are main tables of kLiteralTableBits and kDistanceTableBits bits; pairs tells
// whether lit holds literal pairs.
Status decode_block(Bits& bits, const uint32_t* lit, const uint32_t* dist, bool pairs, Output& o);

// The state the block decoder's fast loop runs on: the bit buffer and its count, the next byte
// of the data to load, the output pointer.
struct Fast {
  uint64_t buf;
  uint32_t count;
  const uint8_t* in;
  uint8_t* ptr;
};

// One form of the fast loop (inflate_block.cpp): decodes whole steps while in <= last_in and
// ptr <= last_ptr, with lt and dt main tables (lt holding literal pairs when pairs), base the
// start of the history. kEndOfBlock or a failure when it stops for good, kPaused when only
// the room for another step ran out. Every form answers alike; the one-symbol path beside it
// is the plain decoder they are held to.
typedef Status (*FastLoopFn)(Fast& f, const uint8_t* last_in, uint8_t* last_ptr, const uint8_t* base,
                             const uint32_t* lt, const uint32_t* dt, bool pairs);
const size_t kFastLoopVariantCount = 2;
extern const Variant<FastLoopFn> kFastLoopVariants[kFastLoopVariantCount];

// Where a stream stands between calls: before a block header, inside a stored block, inside a
// Huffman block, or after the final block.
enum class Mode : uint8_t { kBlockHeader, kStored, kHuffman, kEnd };

struct Stream {
  Bits bits;
  Pieces pieces;
  Mode mode;
  bool final_block;
  uint32_t stored_left;
  const uint32_t* lit;
  const uint32_t* dist;
  bool pairs;  // lit holds literal pairs
  BlockTables* tables;  // taken at the first dynamic block
};

void open_stream(Stream& s, const uint8_t* data, uint64_t size, Pieces* pieces);
// Decodes blocks until the final one has ended (kEndOfBlock, the reader then aligned to a byte),
// the output pauses, or the stream fails (kFailed, its reason recorded).
Status run_blocks(Stream& s, Output& o);
void release_stream(Stream& s);

// The two header bytes: false, the refusal recorded, for a header this decoder refuses.
bool header_ok(const uint8_t* p);
// The sum of the spans' lengths; false when it does not fit in 64 bits.
bool span_bytes(const bn::vector<ByteSpan>& spans, uint64_t& total);

}  // namespace inflate
}  // namespace png
}  // namespace bn
