// rgb565 rows against the working row (pixel_formats.h gives the rule both ways). The plain
// forms are the definitions, a pixel at a time; the SSE2 forms, which every x86-64 processor
// runs, take eight pixels a step and leave the last few to the plain ones.
#pragma once
#include <stddef.h>
#include <stdint.h>

namespace bn {
namespace draw {

void rgb565_to_working_plain(const uint8_t* src, size_t count, uint8_t* work);
void working_to_rgb565_plain(const uint8_t* work, size_t count, uint8_t* dst);

void rgb565_to_working(const uint8_t* src, size_t count, uint8_t* work);
void working_to_rgb565(const uint8_t* work, size_t count, uint8_t* dst);

}  // namespace draw
}  // namespace bn
