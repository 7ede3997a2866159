// Internals of the PNG writer, open to its tests and benchmark: the row filter choice, the forms
// of the two per-row steps (the three filter costs; the chosen row written with Adler-32 folded
// in) beside their plain per-byte forms, the file layout, the one-pass build of the whole file,
// and write_chunk.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "codec/cpu/cpu.h"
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
typedef RowCosts (*RowCostsFn)(const uint8_t* cur, const uint8_t* prev, size_t len);
RowCosts row_costs_bytewise(const uint8_t* cur, const uint8_t* prev, size_t len);
// Its forms, best first: psadbw on 32-byte (AVX2) and 16-byte (SSE2) registers.
const size_t kRowCostsVariantCount = 2;
extern const Variant<RowCostsFn> kRowCostsVariants[kRowCostsVariantCount];
RowCosts row_costs(const uint8_t* cur, const uint8_t* prev, size_t len);  // the selected form

// Up when it exists and is strictly cheaper than both others, else Sub when strictly cheaper
// than None, else None.
RowFilter choose_filter(const RowCosts& costs, bool has_prev);

// Writes bytes from to to - 1 of row cur filtered with filter (prev: the row above, needed for
// Up) to dst[0 .. to - from), and returns adler advanced over them (adler32_update).
typedef uint32_t (*FilterRowFn)(RowFilter filter, const uint8_t* cur, const uint8_t* prev, size_t from, size_t to,
                                uint8_t* dst, uint32_t adler);
uint32_t filter_row_bytewise(RowFilter filter, const uint8_t* cur, const uint8_t* prev, size_t from, size_t to,
                             uint8_t* dst, uint32_t adler);
// Its forms, best first: AVX2 and SSE2 (the vector bodies of Adler-32 with the filter's bytes
// as their source).
const size_t kFilterRowVariantCount = 2;
extern const Variant<FilterRowFn> kFilterRowVariants[kFilterRowVariantCount];

// Sizes of a file: filtered = height x (1 + 4 x width) bytes, cut into stored blocks of 65535;
// zlib = 2 + blocks x 5 + filtered + 4; cut into IDAT chunks of 262144, each adding 12 bytes;
// file = signature, IHDR, the IDAT chunks and IEND.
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

// Builds the whole file (signature, IHDR, the IDAT chunks, IEND) into out, which holds
// layout.file_bytes, in one pass over the rows. plain: every step by its plain per-byte form
// (costs, filtering, Adler-32, CRC-32), the reference the fast build must match.
void build_png_file(const uint8_t* rgba, uint32_t width, uint32_t height, const PngLayout& layout, uint8_t* out,
                    bool plain = false);

// One chunk at the current position: length, type (4 bytes), data, CRC-32 of type and data.
bool write_chunk(BNFSFile* file, const char* type, const uint8_t* data, size_t len);

}  // namespace png
}  // namespace bn
