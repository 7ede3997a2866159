// Animated PNG loaded as one still picture: every frame drawn, in file order, onto one canvas.
#pragma once
#include <stdint.h>

#include "codec/png/png_records.h"
#include "crt/vector.h"

namespace bn {
namespace png {

// Composes all frames of a parsed animated PNG onto a canvas of the image's size: transparent
// black, or the default image when no frame uses it. blend_op 0 replaces the canvas pixels,
// 1 draws over them; dispose_op is not applied. False when any image fails to decode.
// Before the canvas is sized, every frame (and the background) must be able to inflate from its
// own data to the rows it needs, so all frames together cost at most what their bytes back. A
// canvas larger than the frames' data could fill is sized only after every frame has decoded;
// it is allocated fallibly, and a refusal is a failure.
bool decode_apng_squashed(const ParsedPng& parsed, const DecodeTables& tables, bn::vector<uint8_t>& out);

}  // namespace png
}  // namespace bn
