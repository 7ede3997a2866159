// The Huffman-coded body of a deflate block, and the reader and output it works on. The
// decoder's answers are those of the plain one-bit-at-a-time decoder
// (tests/codec/deflate/reference_inflate.cpp, compared in tests): where a lookup needs bits past
// the end of the deflate data it sees zero bits, and the stream fails only once bits beyond the
// end are really consumed.
#include "codec/cpu/simd.h"
#include "codec/deflate/inflate_parts.h"
#include "codec/deflate/match_copy.h"

namespace bn {
namespace png {
namespace inflate {

using namespace table_entry;

bool next_piece(Bits& b) {
  Pieces* p = b.pieces;
  while (p != nullptr && p->left > 0 && p->next < p->count) {
    const ByteSpan& span = p->spans[p->next++];
    if (span.size == 0) continue;  // an empty span may have no data pointer
    b.size = span.size < p->left ? span.size : p->left;
    b.data = span.data;
    b.pos = 0;
    p->left -= b.size;
    return true;
  }
  return false;
}

__attribute__((noinline)) bool refill_slow(Bits& b) {
  if (b.count >= 56) return within_data(b);
  // Fewer than 8 bytes left in the last piece with data: the whole bytes that fit (k of them)
  // at once, and zero bytes counted past the end. The same as the byte-at-a-time loop below,
  // which tiny streams would otherwise run for every symbol. The bytes left (at most 7) are the
  // last 8 bytes of the piece shifted down, or, in a piece shorter than 8 bytes, its bytes.
  const uint64_t left = b.size - b.pos;
  if (b.pos <= b.size && left < 8 && (b.pieces == nullptr || b.pieces->left == 0)) {
    const uint32_t k = (63 - b.count) >> 3;
    const uint32_t taken = left < k ? static_cast<uint32_t>(left) : k;
    if (taken > 0) {
      const uint64_t rest = b.size >= 8 ? load_le64_unaligned(b.data + b.size - 8) >> (8 * (8 - left))
                                        : load_le_short(b.data + b.pos, left);
      b.buffer |= (rest & ((static_cast<uint64_t>(1) << (8 * taken)) - 1)) << b.count;
      b.pos += taken;
    }
    b.overread += k - taken;
    b.count += 8 * k;
    return within_data(b);
  }
  while (b.count < 56) {
    if (b.pos >= b.size) next_piece(b);
    if (b.pos < b.size) {
      b.buffer |= static_cast<uint64_t>(b.data[b.pos]) << b.count;
      b.pos++;
    } else {
      b.overread++;
    }
    b.count += 8;
  }
  return within_data(b);
}

namespace {

uint64_t saturating_add(uint64_t a, uint64_t b) { return a > ~static_cast<uint64_t>(0) - b ? ~static_cast<uint64_t>(0) : a + b; }

}  // namespace

__attribute__((noinline)) bool make_room(Output& o, uint64_t n) {
  const uint64_t written = static_cast<uint64_t>(o.ptr - o.base);
  if (n > o.limit - written) return BN_REFUSED(kInflateOutputLimit, kNoOffset);
  const uint64_t need = written + n + kSlack;
  const uint64_t cap = o.vec->capacity();
  if (need <= cap) {
    set_stop(o);
    return true;
  }
  if (o.fixed) return false;  // a window is sized for every step it takes
  uint64_t grown = cap > ~static_cast<uint64_t>(0) / 2 ? ~static_cast<uint64_t>(0) : cap * 2;
  if (grown < need) grown = need;
  const uint64_t most = saturating_add(o.limit, kSlack);
  if (grown > most) grown = most;
  o.vec->resize_for_overwrite(static_cast<size_t>(written));
  if (grown > static_cast<size_t>(-1) || !o.vec->try_reserve(static_cast<size_t>(grown)))
    return BN_REFUSED_ALLOCATION(grown);
  o.base = o.vec->data();
  o.ptr = o.base + written;
  set_stop(o);
  return true;
}

namespace {

// The subtable entry of a link whose main bits buffer no longer holds.
inline uint32_t sub_entry(const uint32_t* t, uint64_t buffer, uint32_t link) {
  return t[value(link) + static_cast<uint32_t>(buffer & ((1u << code_length(link)) - 1))];
}

// A literal entry's bytes. In a table without pairs every literal entry holds one byte: a store
// of it alone lets the next store's address wait on nothing.
template <bool Pairs>
inline void put_literals(uint8_t*& ptr, uint32_t e) {
  if (Pairs) {
    const uint16_t two = static_cast<uint16_t>(value(e));
    __builtin_memcpy(ptr, &two, 2);  // the second byte of a single literal is overwritten later
    ptr += literal_count(e);
  } else {
    *ptr++ = static_cast<uint8_t>(value(e));
  }
}

// The offset from base of the last place where one whole fast-loop step may begin: its output
// stays within the storage (leaving kSlack behind it), it begins at or before the limit, and
// before the pause. Negative when there is none. A step begun at the limit may pass it: the
// fast loop's caller finds that (over_limit) and fails as the one-symbol path would have at
// the symbol that passed it, since the loop stops at the first other failure. So a short
// output whose storage has a step's room beyond it (first_capacity, the window) is decoded by
// the fast loop too.
int64_t fast_last_offset(const Output& o) {
  const uint64_t cap = o.vec->capacity();
  if (cap < kSlack + kMostStepOutput) return -1;
  uint64_t last = cap - kSlack - kMostStepOutput;
  if (last > o.limit) last = o.limit;
  if (o.pause <= last) {
    if (o.pause == 0) return -1;
    last = o.pause - 1;
  }
  return last > static_cast<uint64_t>(INT64_MAX) ? -1 : static_cast<int64_t>(last);
}

// The fast loop wrote past the limit: false, the refusal recorded.
__attribute__((cold, noinline)) bool over_limit() { return BN_REFUSED(kInflateOutputLimit, kNoOffset); }

// Where the fast loop's refills take their words. On the data, a word at a time in place. On
// the last bytes of the data (fewer than kTailBytes), the same words with zero bytes after the
// end: made from loads that stay within the data (the last 8 bytes shifted down), so that no
// copy is made, whose fresh stores the next loads would have to wait for. Its position may pass
// the end of the data (the zeros), by at most a step's two refills past kTailZeros.
struct DataWords {
  typedef const uint8_t* Position;
  const uint8_t* in;
  BN_INLINE uint64_t word() const { return load_le64_unaligned(in); }
  BN_INLINE void skip(uint32_t n) { in += n; }
  BN_INLINE bool within(Position last) const { return in <= last; }
};

// The last bytes: fewer than this are left where the fast loop on the data must stop (a step's
// two refills load 16 bytes past a word); it goes on over as many zeros, as if they followed.
const uint64_t kTailBytes = 24;
const uint64_t kTailZeros = 64;

struct TailWords {
  typedef uint64_t Position;
  const uint8_t* data;
  uint64_t size;
  uint64_t pos;
  uint64_t last8;  // byte j: byte size - 8 + j of the data, 0 before its start
  BN_INLINE uint64_t word() const {
    if (pos <= size && size - pos >= 8) return load_le64_unaligned(data + pos);
    if (pos >= size) return 0;
    return last8 >> (8 * (pos + 8 - size));  // by 8 to 56 bits: the bytes from pos on
  }
  BN_INLINE void skip(uint32_t n) { pos += n; }
  BN_INLINE bool within(Position last) const { return pos <= last; }
};

// The fast loop's forms (fast_loop_body.h): baseline x86-64, and BMI2, whose bzhi and shrx take
// an entry's bits in one instruction each where baseline code needs a mask built from the
// count first (a tenth fewer instructions on text and binary data).
namespace fast_x86_64 {
#define BN_FORM_TARGET
BN_INLINE uint32_t extra_bits(uint64_t saved, uint32_t e) { return extra_value(saved, e); }
#include "codec/deflate/fast_loop_body.h"
#undef BN_FORM_TARGET
}  // namespace fast_x86_64

namespace fast_bmi2 {
#define BN_FORM_TARGET BN_TARGET_BMI2
// extra_value, with bzhi for the mask: it takes the bit count from the entry's low byte.
BN_FORM_TARGET BN_INLINE uint32_t extra_bits(uint64_t saved, uint32_t e) {
  return static_cast<uint32_t>(__builtin_ia32_bzhi_di(saved, e) >> ((e >> 8) & 63));
}
#include "codec/deflate/fast_loop_body.h"
#undef BN_FORM_TARGET
}  // namespace fast_bmi2

Status fast_loop_x86_64(Fast& f, const uint8_t* last_in, uint8_t* last_ptr, const uint8_t* base, const uint32_t* lt,
                        const uint32_t* dt, bool pairs) {
  DataWords in = {f.in};
  const Status status = pairs ? fast_x86_64::fast_loop<true>(f, in, last_in, last_ptr, base, lt, dt)
                              : fast_x86_64::fast_loop<false>(f, in, last_in, last_ptr, base, lt, dt);
  f.in = in.in;
  return status;
}

BN_TARGET_BMI2 Status fast_loop_bmi2(Fast& f, const uint8_t* last_in, uint8_t* last_ptr, const uint8_t* base,
                                     const uint32_t* lt, const uint32_t* dt, bool pairs) {
  DataWords in = {f.in};
  const Status status = pairs ? fast_bmi2::fast_loop<true>(f, in, last_in, last_ptr, base, lt, dt)
                              : fast_bmi2::fast_loop<false>(f, in, last_in, last_ptr, base, lt, dt);
  f.in = in.in;
  return status;
}

// The last bytes: a few steps a block, in one form (the baseline one). A tiny stream is decoded
// here whole, and its table (fixed, or made with less than kPairsMinInput left) has no pairs:
// with one byte a literal, the next store's address waits on no entry, and the checksum's
// loads of those bytes on no store's address.
BN_INLINE Status fast_loop_tail(Fast& f, TailWords& in, uint64_t last_pos, uint8_t* last_ptr, const uint8_t* base,
                                const uint32_t* lt, const uint32_t* dt, bool pairs) {
  return pairs ? fast_x86_64::fast_loop<true>(f, in, last_pos, last_ptr, base, lt, dt)
               : fast_x86_64::fast_loop<false>(f, in, last_pos, last_ptr, base, lt, dt);
}

}  // namespace

const Variant<FastLoopFn> kFastLoopVariants[kFastLoopVariantCount] = {
    {"bmi2", kCpuBmi2, fast_loop_bmi2},
    {"x86-64", 0, fast_loop_x86_64},
};

namespace {

Choice<FastLoopFn> gFastLoopChoice;

// The reader's last bytes as words with zeros after them, when they are the last of the data and
// fewer than kTailBytes; false otherwise.
bool tail_words(const Bits& bits, TailWords& words) {
  if (bits.pos > bits.size || bits.size - bits.pos >= kTailBytes) return false;
  if (bits.pieces != nullptr && bits.pieces->left != 0) return false;
  words.data = bits.data;
  words.size = bits.size;
  words.pos = bits.pos;
  words.last8 = bits.size >= 8 ? load_le64_unaligned(bits.data + bits.size - 8)
                               : load_le_short(bits.data, bits.size) << (8 * (8 - bits.size));
  return true;
}

// The reader and output state live in locals (kept in registers); they go back to bits and o
// around the slow paths and at the end. While a whole step's input and output are surely there
// the fast loop runs; elsewhere (near the end of a piece, of the output or of the data) one
// symbol at a time is decoded with every check, until the fast loop can go on. On the last
// bytes of the data the fast loop runs with zeros after them (TailWords): its answer counts
// only when it consumed no bit of the zeros (else the state before it is taken back, and the
// block goes on one symbol at a time, which fails where the plain decoder does).
Status decode_in(Bits& bits, const uint32_t* lt, const uint32_t* dt, bool pairs, Output& o) {
  const uint64_t lmask = (static_cast<uint64_t>(1) << kLiteralTableBits) - 1;
  const uint64_t dmask = (static_cast<uint64_t>(1) << kDistanceTableBits) - 1;
  bool tail_failed = false;  // the fast loop ran into the zeros after the data
  const FastLoopFn fast = choose(gFastLoopChoice, kFastLoopVariants);
  for (;;) {
    const int64_t last_offset = fast_last_offset(o);
    const bool room = last_offset >= o.ptr - o.base;
    // Only with room is there an output block to point into (an empty one's base is null).
    uint8_t* const last_ptr = room ? o.base + last_offset : o.ptr;
    // A whole word can be loaded at pos while pos <= size - 8: a step's two refills fit.
    const int64_t last_pos = static_cast<int64_t>(bits.size) - 8 - 16;
    TailWords words;
    if (room && static_cast<int64_t>(bits.pos) <= last_pos) {
      Fast f = {bits.buffer, bits.count, bits.data + bits.pos, o.ptr};
      const Status status = fast(f, bits.data + last_pos, last_ptr, o.base, lt, dt, pairs);
      bits.buffer = f.buf;
      bits.count = f.count;
      bits.pos = static_cast<uint64_t>(f.in - bits.data);
      o.ptr = f.ptr;
      if (static_cast<uint64_t>(o.ptr - o.base) > o.limit) {
        over_limit();
        return Status::kFailed;
      }
      if (status != Status::kPaused) return status;
      if (static_cast<int64_t>(bits.pos) > last_pos) continue;  // stopped by the end of the piece
    } else if (room && !tail_failed && tail_words(bits, words)) {
      Fast f = {bits.buffer, bits.count, nullptr, o.ptr};
      const Status status = fast_loop_tail(f, words, bits.size + kTailZeros - 8 - 16, last_ptr, o.base, lt, dt, pairs);
      // Bytes counted past the data are zeros read past its end.
      const uint32_t past = words.pos > bits.size ? static_cast<uint32_t>(words.pos - bits.size) : 0;
      if (static_cast<uint64_t>(bits.overread + past) * 8 > (f.count & 63)) {
        tail_failed = true;  // the state before it stands
      } else {
        bits.buffer = f.buf;
        bits.count = f.count;
        bits.pos = words.pos - past;
        bits.overread += past;
        o.ptr = f.ptr;
        if (static_cast<uint64_t>(o.ptr - o.base) > o.limit) {
          over_limit();
          return Status::kFailed;
        }
        if (status != Status::kPaused) return status;
      }
    }

    // One symbol at a time with every check. The reader's position and the output pointer only
    // grow, so the fast loop can run again only once the reader has moved to another piece or
    // the output has been given room: until then the test above is not made again.
    const uint8_t* const piece = bits.data;
    const uint8_t* const stop = o.stop;
    do {
      if (static_cast<uint64_t>(o.ptr - o.base) >= o.pause) {
        // Paused between symbols, unless bits past the end were consumed.
        return within_data(bits) ? Status::kPaused : Status::kTruncated;
      }
      if (bits.count < 48 && !refill(bits)) return Status::kTruncated;
      uint32_t e = lt[bits.buffer & lmask];
      if (e & kLink) {
        consume(bits, total_bits(e));
        e = sub_entry(lt, bits.buffer, e);
      }
      if (e & kLiteral) {
        if (static_cast<uint64_t>(o.stop - o.ptr) < literal_count(e) && !make_room(o, literal_count(e)))
          return Status::kFailed;
        consume(bits, total_bits(e));
        put_literals<true>(o.ptr, e);
        continue;
      }
      if (e & kExceptional) {
        if (!(e & kEndOfBlock)) return unusable_code(e);  // 286, 287 and codes that are not assigned
        consume(bits, total_bits(e));
        return Status::kEndOfBlock;
      }
      const uint32_t length = value(e) + extra_value(bits.buffer, e);
      consume(bits, total_bits(e));
      uint32_t d = dt[bits.buffer & dmask];
      if (d & kLink) {
        consume(bits, total_bits(d));
        d = sub_entry(dt, bits.buffer, d);
      }
      if (d & kExceptional) return unusable_code(d);  // distance symbols 30, 31 and codes that are not assigned
      const uint32_t distance = value(d) + extra_value(bits.buffer, d);
      consume(bits, total_bits(d));
      if (distance > static_cast<uint64_t>(o.ptr - o.base)) return Status::kTooFarBack;
      if (static_cast<uint64_t>(o.stop - o.ptr) < length && !make_room(o, length)) return Status::kFailed;
      copy_match(o.ptr, distance, length);
      o.ptr += length;
    } while (bits.data == piece && o.stop == stop);
  }
}

}  // namespace

Status decode_block(Bits& bits, const uint32_t* lt, const uint32_t* dt, bool pairs, Output& o) {
  return decode_in(bits, lt, dt, pairs, o);
}

}  // namespace inflate
}  // namespace png
}  // namespace bn
