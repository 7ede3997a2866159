// Unfiltered PNG rows to RGBA8: every supported colour type at depth 8 and 16.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "codec/png/png_records.h"

namespace bn {
namespace png {

// Converts count pixels of one unfiltered row (the header's colour type and depth) into
// count x 4 bytes at dst. 16-bit samples are big-endian and V becomes (V x 255 + 32767) / 65535;
// transparency keys are compared with the raw samples. False for a palette index outside the
// palette (what was written before it is then to be discarded).
bool convert_row_to_rgba8(const Header& header, const DecodeTables& tables, const uint8_t* src, size_t count,
                          uint8_t* dst);

// The same, one pixel at a time; convert_row_to_rgba8's whole-row loops must match it.
bool convert_row_to_rgba8_plain(const Header& header, const DecodeTables& tables, const uint8_t* src, size_t count,
                                uint8_t* dst);

}  // namespace png
}  // namespace bn
