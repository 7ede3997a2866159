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
//
// The stream is inflated a piece at a time into a window (32 KiB of history and the piece) and
// each piece's rows are unfiltered and converted straight into out while they are in cache.
// Before anything is inflated or sized, an image whose rows need more bytes than the data could
// inflate to (1032 a byte) is refused.
bool decode_png_frame(const Header& header, const bn::vector<ByteSpan>& spans, const DecodeTables& tables,
                      bn::vector<uint8_t>& out);

// The same with the piece given in bytes (raised to the longest stored row when it is shorter);
// decode_png_frame uses kPngPieceBytes. The answer and the pixels do not depend on it.
bool decode_png_frame_in_pieces(const Header& header, const bn::vector<ByteSpan>& spans, const DecodeTables& tables,
                                bn::vector<uint8_t>& out, size_t piece);

// Inflated bytes in one piece of the window: big enough that a piece holds many rows, small
// enough that the piece, its history and the rows made from it stay in cache.
const size_t kPngPieceBytes = 64 * 1024;

// The inflated size the image needs: the sum over its passes of (1 + row bytes) x rows. False
// when it does not fit in 64 bits.
bool png_frame_data_size(const Header& header, uint64_t& size);

}  // namespace png
}  // namespace bn
