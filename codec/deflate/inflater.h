// Inflater: zlib streams (RFC 1950 around RFC 1951 deflate) decoded whole into memory, or a
// piece at a time through a window that keeps the history deflate needs. The stream must end
// exactly where its Adler-32 trailer begins, and must match it.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "codec/refusal.h"
#include "crt/vector.h"

namespace bn {
namespace png {

#if BN_REFUSAL_REASONS
// The Inflater's reason when the output would pass the caller's limit (or, streaming, when
// output is left that the caller did not read): a fact of the caller's limit, not a fault of
// the stream, which the caller restates as its own rule (BN_RESTATE_REFUSAL).
inline constexpr char kInflateOutputLimit[] = "deflate: output limit reached";
#endif

// Canonical Huffman decoding table. counts[L] = number of symbols of code length L (1..15),
// counts[0] = symbols without a code; symbols = the used symbols by length, then by value.
struct HuffmanTable {
  uint32_t counts[16] = {};
  bn::vector<uint16_t> symbols;
  uint32_t max_length = 0;
  bool valid = false;
  // The lookup table built beside counts and symbols (entry layout in decode_table.h): its main
  // table, indexed by the low lookup_main_bits bits of the stream, then the subtables of the
  // longer codes.
  bn::vector<uint32_t> lookup;
  uint32_t lookup_main_bits = 0;
  uint32_t lookup_role = 0;     // the Role its entries are made for (decode_table.h); 0 when not built
  bool lookup_pairs = false;    // its main table holds literal pairs
};

struct BitReader {
  const uint8_t* data;  // first deflate byte (stream start + 2)
  uint64_t size;        // deflate bytes (stream length - 6)
  uint64_t pos;         // next byte of data to load
  uint64_t bit_buffer;  // next bit to consume is bit 0
  uint32_t bit_count;
};

// No limit on the inflated size.
const uint64_t kNoOutputLimit = ~static_cast<uint64_t>(0);

struct Inflater {
  bn::vector<uint8_t> input;   // the spans given to start, concatenated
  bn::vector<uint8_t> output;  // the decompressed bytes (streaming: the window)
  uint64_t consumed = 0;       // read cursor into output, owned by the caller

  Inflater() = default;
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;
  ~Inflater() { close(); }

  // Inflates the concatenation of the spans into output; consumed = 0.
  bool start(const bn::vector<ByteSpan>& spans);
  // As start, but fails as soon as the output would pass output_limit bytes. The answer for a
  // stream whose output fits is unchanged; only memory is saved for one that does not.
  bool start(const bn::vector<ByteSpan>& spans, uint64_t output_limit);

  // Streaming: the spans (which must outlive the stream) are read where they lie, and output
  // holds a window of the decompressed bytes: the piece the caller reads from consumed on, and
  // up to 32 KiB of history before it. The whole stream's output may not pass output_limit.
  // open takes the window (room for piece bytes past the history, or less when the limit is
  // smaller); false for a stream shorter than 6 bytes, a bad header or memory refused.
  bool open(const bn::vector<ByteSpan>& spans, uint64_t output_limit, size_t piece);
  // Makes at least n bytes (n <= piece) ready past consumed, sliding the window first if it
  // must; fewer only when the stream's final block has ended. False for a damaged stream.
  bool fill(size_t n);
  size_t ready() const { return output.size() - static_cast<size_t>(consumed); }
  // After the caller has read all it wants: true when nothing is left unread, the stream
  // yields no more bytes and ends exactly at its trailer, and the Adler-32 of all its output
  // matches. The window is kept until close.
  bool finish();
  // Releases the streaming state (the window stays in output).
  void close();

  // One complete zlib stream that fills exactly len bytes at src.
  static bool inflate_bytes(const uint8_t* src, size_t len, bn::vector<uint8_t>& out);
  static bool inflate_bytes(const uint8_t* src, size_t len, bn::vector<uint8_t>& out, uint64_t output_limit);
  static bool inflate_zlib_stream(const bn::vector<uint8_t>& in, bn::vector<uint8_t>& out);

  // One zlib stream that starts at src and may be followed by other data: decoding stops where
  // the final block ends, the next 4 bytes must be its Adler-32, and stream_length receives the
  // bytes the stream took (header, deflate data and trailer).
  static bool inflate_zlib_prefix(const uint8_t* src, size_t len, bn::vector<uint8_t>& out,
                                  uint64_t output_limit, size_t& stream_length);

  static bool decode_compressed_block(BitReader& reader, const HuffmanTable& lit, const HuffmanTable& dist,
                                      bn::vector<uint8_t>& out);
  static bool build_huffman_table(const bn::vector<uint32_t>& lengths, HuffmanTable& table, bool allow_empty);
  static const HuffmanTable& fixed_literal_table();
  static const HuffmanTable& fixed_distance_table();

  struct Window;
  Window* window = nullptr;  // the streaming state, between open and close
};

extern const uint32_t kLengthBase[29];
extern const uint32_t kLengthExtra[29];
extern const uint32_t kDistanceBase[30];
extern const uint32_t kDistanceExtra[30];
extern const uint32_t kCodeLengthOrder[19];

}  // namespace png
}  // namespace bn
