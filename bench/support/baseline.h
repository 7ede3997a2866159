// The library as another revision built it (bench/run compiles that revision's codec sources
// with its namespace renamed, beside this one), so that one run compares the two. Present when
// BN_HAVE_BASELINE is defined.
#pragma once
#include <cstddef>
#include <cstdint>

#ifdef BN_HAVE_BASELINE
// load_memory of the other revision: the pixel count, 0 on failure; the pixels are released.
size_t baseline_load_memory(const uint8_t* data, size_t size);
// Inflater::inflate_bytes of the other revision with an output limit.
bool baseline_inflate_bytes(const uint8_t* data, size_t size, uint64_t limit);
// unfilter_row_to of the other revision.
bool baseline_unfilter_row_to(uint32_t filter_type, uint8_t* dst, const uint8_t* src, const uint8_t* prev, size_t length,
                              size_t bpp);
#endif

#ifdef BN_HAVE_BASELINE_DRAW
// bn::draw::draw of the other revision, when it has one: the surface's and picture's fields, the
// rectangles as x, y, width, height, the enumerations by value.
bool baseline_draw(uint8_t* pixels, uint64_t size, uint32_t width, uint32_t height, uint64_t pitch, int format,
                   const uint8_t* picture, uint64_t picture_size, uint32_t picture_width, uint32_t picture_height,
                   const int64_t from[4], const int64_t to[4], int blend, int filter);
#endif
