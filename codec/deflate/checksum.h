// CRC-32 (PNG chunks, reflected polynomial 0xEDB88320) and Adler-32 (zlib trailers).
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "codec/cpu/cpu.h"

namespace bn {
namespace png {

// Running CRC-32: start from 0 and chain results. A length of 0 returns crc unchanged.
uint32_t crc32_update(uint32_t crc, const uint8_t* data, size_t len);
// Adler-32 of one whole buffer; 1 for an empty one.
uint32_t adler32(const uint8_t* data, size_t len);
// Running Adler-32 for data that arrives in pieces: start from 1 and chain results.
uint32_t adler32_update(uint32_t adler, const uint8_t* data, size_t len);

// The plain forms, exactly as the checksums are defined: one table lookup a byte for CRC-32,
// a byte at a time with a reduction after every run of 5552 bytes for Adler-32. The forms
// below must give the same values (tests compare them).
uint32_t crc32_update_bytewise(uint32_t crc, const uint8_t* data, size_t len);
uint32_t adler32_update_bytewise(uint32_t adler, const uint8_t* data, size_t len);

// A running checksum's form: (value so far, data, length) -> value.
typedef uint32_t (*ChecksumFn)(uint32_t running, const uint8_t* data, size_t len);

// CRC-32 forms, best first: folding with carry-less multiplication on 256-bit registers
// (VPCLMULQDQ) and on 128-bit ones (PCLMULQDQ), and eight table lookups per 8 bytes (baseline).
const size_t kCrc32VariantCount = 3;
extern const Variant<ChecksumFn> kCrc32Variants[kCrc32VariantCount];
uint32_t crc32_update_sliced(uint32_t crc, const uint8_t* data, size_t len);
uint32_t crc32_update_pclmul(uint32_t crc, const uint8_t* data, size_t len);
uint32_t crc32_update_vpclmul(uint32_t crc, const uint8_t* data, size_t len);

// Adler-32 forms, best first: AVX2 and SSSE3 (byte weights by pmaddubsw), SSE2 (baseline).
const size_t kAdler32VariantCount = 3;
extern const Variant<ChecksumFn> kAdler32Variants[kAdler32VariantCount];
uint32_t adler32_update_sse2(uint32_t adler, const uint8_t* data, size_t len);
uint32_t adler32_update_ssse3(uint32_t adler, const uint8_t* data, size_t len);
uint32_t adler32_update_avx2(uint32_t adler, const uint8_t* data, size_t len);

}  // namespace png
}  // namespace bn
