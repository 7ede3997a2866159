// One compressed PNG image (a still image, the default image or one animation frame) to RGBA8.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "codec/png/png_records.h"
#include "crt/vector.h"

namespace bn {
namespace png {

// Adam7 passes in order: start column, start row, column step, row step.
extern const uint32_t kAdam7StartX[7];
extern const uint32_t kAdam7StartY[7];
extern const uint32_t kAdam7StepX[7];
extern const uint32_t kAdam7StepY[7];

// Inflates the spans as one zlib stream, unfilters its rows (Adam7 or not) and converts them to
// width x height RGBA8 pixels in out. The header has passed the IHDR rules of the chunk walk.
// False for an image of 2^62 pixels or more, a damaged stream, inflated data of any size but
// exactly the rows the image needs, a filter type above 4 or a palette index outside the
// palette; out is then to be discarded.
bool decode_png_frame(const Header& header, const bn::vector<ByteSpan>& spans, const DecodeTables& tables,
                      bn::vector<uint8_t>& out);

// The inflated size the image needs: the sum over its passes of (1 + row bytes) x rows. False
// when it does not fit in 64 bits.
bool png_frame_data_size(const Header& header, uint64_t& size);

}  // namespace png
}  // namespace bn
