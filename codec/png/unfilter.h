// Reversing PNG scanline filters (filter method 0: None, Sub, Up, Average, Paeth).
#pragma once
#include <stddef.h>
#include <stdint.h>

namespace bn {
namespace png {

// Reconstructs one row of length bytes from its filtered bytes src into dst, with prev the
// reconstructed previous row of the same image or pass (null for the first row: a row of
// zeros) and bpp the bytes of one whole pixel (the distance to the "left" byte). dst overlaps
// neither src nor prev. False, with dst untouched, for a filter type above 4.
bool unfilter_row_to(uint32_t filter_type, uint8_t* dst, const uint8_t* src, const uint8_t* prev, size_t length,
                     size_t bpp);

// The same, one byte at a time exactly as the filter definitions read; unfilter_row_to must
// give identical bytes (tests compare the two).
bool unfilter_row_plain(uint32_t filter_type, uint8_t* dst, const uint8_t* src, const uint8_t* prev, size_t length,
                        size_t bpp);

}  // namespace png
}  // namespace bn
