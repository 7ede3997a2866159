// Animated PNG loaded as one still picture: every frame drawn, in file order, onto one canvas.
#pragma once
#include <stdint.h>

#include "codec/png/png_records.h"
#include "crt/vector.h"

namespace bn {
namespace png {

// Composes all frames of a parsed animated PNG onto a canvas of the image's size: transparent
// black, or the default image when no frame uses it. blend_op 0 replaces the canvas pixels,
// 1 draws over them; dispose_op is not applied. The canvas, which a small file may declare
// large, is allocated fallibly: a refusal is a failure. False when any image fails to decode.
bool decode_apng_squashed(const ParsedPng& parsed, const DecodeTables& tables, bn::vector<uint8_t>& out);

}  // namespace png
}  // namespace bn
