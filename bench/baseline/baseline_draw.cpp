// Built like baseline_glue.cpp, when the other revision has the drawing code: its bn::draw::draw
// on plain values, so that neither revision's structures cross (the enumerations' values are
// the same in both).
#include <stddef.h>
#include <stdint.h>

#include "codec/draw/draw.h"

bool baseline_draw(uint8_t* pixels, uint64_t size, uint32_t width, uint32_t height, uint64_t pitch, int format,
                   const uint8_t* picture, uint64_t picture_size, uint32_t picture_width, uint32_t picture_height,
                   const int64_t from[4], const int64_t to[4], int blend, int filter) {
  const bn::draw::Surface s = {pixels, size, width, height, pitch, static_cast<bn::draw::PixelFormat>(format)};
  const bn::draw::Picture p = {picture, picture_size, picture_width, picture_height, uint64_t(picture_width) * 4};
  const bn::draw::Rect f = {from[0], from[1], from[2], from[3]}, t = {to[0], to[1], to[2], to[3]};
  return bn::draw::draw(s, p, f, t, static_cast<bn::draw::Blend>(blend), static_cast<bn::draw::Filter>(filter));
}
