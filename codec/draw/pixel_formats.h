// The destination formats against the working row: 4 bytes a pixel, red, green, blue and a
// fourth byte, in that order (xbgr8888's layout). The 32-bit formats are drawn on directly
// (blend_rows.h, in their byte order); the 24- and 16-bit ones are read into a working row
// when blending and written back from one.
//
// rgb565 reads a 5- or 6-bit value v as 8 bits by repeating its high bits ((v << 3) | (v >> 2),
// (v << 2) | (v >> 4)) and writes 8 bits c back rounded to the nearest, (c x 31 + 127) / 255
// and (c x 63 + 127) / 255, so a value read and written unchanged is the value it was.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "codec/draw/blend_rows.h"
#include "codec/draw/draw.h"

namespace bn {
namespace draw {

// The byte order of a 32-bit format, or false for the others.
bool direct_order(PixelFormat format, ByteOrder* order);

// count destination pixels to the working row (fourth byte 255), and back.
void read_working_row(PixelFormat format, const uint8_t* dst, size_t count, uint8_t* work);
void write_working_row(PixelFormat format, const uint8_t* work, size_t count, uint8_t* dst);

// colour as one destination pixel (bytes_per_pixel(format) bytes at out).
void encode_colour(PixelFormat format, Colour colour, uint8_t* out);

}  // namespace draw
}  // namespace bn
