// Internals of the PNG writer, open to its tests and benchmark: the row filter choice (a
// word-at-a-time form and the plain per-byte form it must match), the layout of the IDAT
// chunks, the in-memory build of those chunks, and write_chunk.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "crt/vector.h"
#include "runtime/bnfs.h"

namespace bn {
namespace png {

enum RowFilter : uint8_t { kFilterNone = 0, kFilterSub = 1, kFilterUp = 2 };

// The cost of a filter is the sum over the row of |v| with each filtered byte v read as a
// signed 8-bit number. up is meaningful only when the row has a row above.
struct RowCosts {
  uint64_t none;
  uint64_t sub;
  uint64_t up;
};

// cur and prev are rows of len input bytes (len a multiple of 4, 4 bytes a pixel); prev is
// null for the first row, whose up cost is then 0 and unused.
// row_costs takes 16 bytes a step in vector registers where the build has SSE2, else 8 bytes
// a step in a 64-bit word (row_costs_words, which a build without vector registers uses);
// both are tested against row_costs_bytewise, the definition.
RowCosts row_costs(const uint8_t* cur, const uint8_t* prev, size_t len);
RowCosts row_costs_words(const uint8_t* cur, const uint8_t* prev, size_t len);
RowCosts row_costs_bytewise(const uint8_t* cur, const uint8_t* prev, size_t len);
// Up when it exists and is strictly cheaper than both others, else Sub when strictly cheaper
// than None, else None.
RowFilter choose_filter(const RowCosts& costs, bool has_prev);

// Sizes of the IDAT part of a file: filtered = height x (1 + 4 x width) bytes, cut into stored
// blocks of 65535; zlib = 2 + blocks x 5 + filtered + 4; cut into IDAT chunks of 262144, each
// adding 12 bytes; file = signature, IHDR, the IDAT chunks and IEND.
struct PngLayout {
  uint64_t filtered;
  uint64_t blocks;
  uint64_t zlib;
  uint64_t chunks;
  uint64_t idat_bytes;
  uint64_t file_bytes;
};
const uint64_t kStoredBlockMax = 65535;
const uint64_t kIdatChunkMax = 262144;
// False when the file could not be stored: the host's file sizes are 32-bit.
bool png_layout(uint32_t width, uint32_t height, PngLayout& layout);

// Builds the IDAT chunks followed by IEND into out (sized exactly, through the fallible path).
// direct lets rows that fit between block and chunk boundaries be filtered straight into out;
// without it every row goes through the row buffer (the plain path, kept for the tests).
bool build_png_idat(const uint8_t* rgba, uint32_t width, uint32_t height, bn::vector<uint8_t>& out,
                    bool direct = true);

// One chunk at the current position: length, type (4 bytes), data, CRC-32 of type and data.
bool write_chunk(BNFSFile* file, const char* type, const uint8_t* data, size_t len);

}  // namespace png
}  // namespace bn
