// Where a BMP file keeps its fields: the 14-byte file header, then an OS/2 core header
// (12 bytes, 16-bit fields) or an information header (40 bytes and up). Shared by the reader
// and bnimg's structure listing, so the layout is written down once.
#pragma once
#include <stdint.h>

namespace bn {
namespace png {
namespace bmp {

constexpr uint32_t kFileHeaderSize = 14;
constexpr uint32_t kCoreHeaderSize = 12;
constexpr uint32_t kInfoHeaderSize = 40;
constexpr uint32_t kCompressionNone = 0;
constexpr uint32_t kCompressionRle8 = 1;
constexpr uint32_t kCompressionRle4 = 2;
constexpr uint32_t kCompressionBitFields = 3;
constexpr uint32_t kCompressionJpeg = 4;
constexpr uint32_t kCompressionPng = 5;
constexpr uint32_t kCompressionAlphaBitFields = 6;

// Where the header fields sit: the file header's pixel data offset, then the core header's and
// the information header's fields.
constexpr uint64_t kPixelOffsetAt = 10;
constexpr uint64_t kHeaderSizeAt = kFileHeaderSize;  // the second header starts with its size
constexpr uint64_t kWidthAt = 18;  // in both kinds
constexpr uint64_t kCoreHeightAt = 20;
constexpr uint64_t kCorePlanesAt = 22;
constexpr uint64_t kCoreBitsAt = 24;
constexpr uint64_t kInfoHeightAt = 22;
constexpr uint64_t kInfoPlanesAt = 26;
constexpr uint64_t kInfoBitsAt = 28;
constexpr uint64_t kInfoCompressionAt = 30;
constexpr uint64_t kInfoColoursUsedAt = 46;
constexpr uint64_t kMasksAt = 54;  // red, green, blue, alpha: 4 bytes each

}  // namespace bmp
}  // namespace png
}  // namespace bn
