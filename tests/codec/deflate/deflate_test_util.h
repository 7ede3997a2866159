// Helpers for the inflater tests: a deflate bit writer for hand-built streams, zlib wrapping,
// and calls into the library and the reference decoder with std::vector results.
#pragma once
#include <cstdint>
#include <vector>

#include "codec/deflate/inflater.h"
#include "tests/codec/deflate/reference_inflate.h"

namespace deflatetest {

struct BitWriter {
  std::vector<uint8_t> bytes;
  uint64_t acc = 0;
  unsigned n = 0;

  // Bits of a field, least significant first.
  void put(uint32_t value, unsigned nbits) {
    for (unsigned i = 0; i < nbits; i++) {
      acc |= uint64_t{(value >> i) & 1u} << n;
      if (++n == 8) flush_byte();
    }
  }
  // A Huffman code, most significant bit first.
  void put_code(uint32_t code, unsigned len) {
    for (unsigned i = len; i-- > 0;) put((code >> i) & 1u, 1);
  }
  void align() {
    if (n) flush_byte();
  }
  void flush_byte() {
    bytes.push_back(static_cast<uint8_t>(acc));
    acc = 0;
    n = 0;
  }
  // Fixed-Huffman codes.
  void fixed_literal(unsigned s) {
    if (s < 144) put_code(0x30 + s, 8);
    else if (s < 256) put_code(0x190 + (s - 144), 9);
    else if (s < 280) put_code(s - 256, 7);
    else put_code(0xC0 + (s - 280), 8);
  }
  void fixed_distance(unsigned d) { put_code(d, 5); }
};

// Canonical codes for a list of lengths (0 = no code).
std::vector<uint32_t> canonical_codes(const std::vector<unsigned>& lengths);

uint32_t adler(const std::vector<uint8_t>& data);

// 78 01 header + deflate bytes + big-endian trailer.
std::vector<uint8_t> zlib_wrap(const std::vector<uint8_t>& deflate, uint32_t trailer);
std::vector<uint8_t> zlib_wrap(const std::vector<uint8_t>& deflate, const std::vector<uint8_t>& content);

// A dynamic block header whose code-length code gives all 19 symbols 5 bits (code = symbol);
// ops are code-length symbols with their extra-bit values.
struct ClOp {
  unsigned symbol;
  unsigned extra;
};
void put_dynamic_header(BitWriter& w, bool final_block, unsigned nlit, unsigned ndist, const std::vector<ClOp>& ops);
// Plain lengths as ops (no repeat codes).
std::vector<ClOp> plain_ops(const std::vector<unsigned>& lengths);

struct Result {
  bool ok;
  std::vector<uint8_t> out;
};
Result fast_bytes(const std::vector<uint8_t>& z, uint64_t limit = bn::png::kNoOutputLimit);
Result reference(const std::vector<uint8_t>& z);

#ifdef BN_HAVE_ZLIB
std::vector<uint8_t> zlib_compress(const std::vector<uint8_t>& data, int level, int strategy, int window_bits = 15,
                                   int mem_level = 8);
#endif

// Builds the fixed tables, which live for the program, and returns the host's live bytes:
// the baseline that every decode must come back to.
uint64_t live_bytes_baseline();

// Test inputs: text-like, binary-like, random and runs.
std::vector<uint8_t> sample_data(int kind, size_t size, uint32_t seed);

}  // namespace deflatetest
