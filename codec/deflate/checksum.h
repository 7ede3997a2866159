// CRC-32 (PNG chunks, reflected polynomial 0xEDB88320) and Adler-32 (zlib trailers).
#pragma once
#include <stddef.h>
#include <stdint.h>

namespace bn {
namespace png {

// Running CRC-32: start from 0 and chain results. A length of 0 returns crc unchanged.
uint32_t crc32_update(uint32_t crc, const uint8_t* data, size_t len);
// Adler-32 of one whole buffer; 1 for an empty one.
uint32_t adler32(const uint8_t* data, size_t len);
// Running Adler-32 for data that arrives in pieces: start from 1 and chain results.
uint32_t adler32_update(uint32_t adler, const uint8_t* data, size_t len);

// The plain one-table-lookup-per-byte CRC, kept beside the sliced one to check it against.
uint32_t crc32_update_bytewise(uint32_t crc, const uint8_t* data, size_t len);

}  // namespace png
}  // namespace bn
