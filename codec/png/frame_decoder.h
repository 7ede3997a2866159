// One compressed PNG image (a still image, the default image or one animation frame) to RGBA8.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "codec/png/png_records.h"
#include "codec/refusal.h"
#include "crt/vector.h"

namespace bn {
namespace png {

// Adam7 passes in order: start column, start row, column step, row step.
extern const uint32_t kAdam7StartX[7];
extern const uint32_t kAdam7StartY[7];
extern const uint32_t kAdam7StepX[7];
extern const uint32_t kAdam7StepY[7];

// Where an image's compressed data lies in the file, for the reason of a refusal: the chunk type
// that carries it (the IDAT image, or an animation frame's fdAT chunks) and the offset of its
// first chunk. The Inflater cannot see file positions; its refusals are placed here.
struct DataPlace {
  bool in_fdat = false;
  uint64_t offset = kNoOffset;
};

// Where the default image's data lies (its first IDAT chunk), and a frame's: the default
// image's when the frame is made of it, else its first fdAT chunk.
DataPlace idat_place(const ParsedPng& parsed);
DataPlace frame_place(const ParsedPng& parsed, const ParsedPng::Frame& frame);

#if BN_REFUSAL_REASONS
// The refusal of an image of 2^62 pixels or more (pixel_count_ok), a fault of the IHDR size:
// no frame can be larger than the canvas.
constexpr const char* kImageTooLarge = "IHDR: image too large";
#endif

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
                      bn::vector<uint8_t>& out, const DataPlace& place = DataPlace());

// The same with the piece given in bytes (raised to the longest stored row when it is shorter);
// decode_png_frame uses kPngPieceBytes. The answer and the pixels do not depend on it.
bool decode_png_frame_in_pieces(const Header& header, const bn::vector<ByteSpan>& spans, const DecodeTables& tables,
                                bn::vector<uint8_t>& out, size_t piece, const DataPlace& place = DataPlace());

// The rule that an image's rows (needed receives their inflated size) take no more bytes than
// its compressed data can inflate to; the animation composer checks it for every frame before
// the canvas is sized. False refuses the image, the reason in its data chunk's terms.
bool image_data_can_fill(const Header& header, uint64_t compressed, const DataPlace& place, uint64_t& needed);

// Inflated bytes in one piece of the window: big enough that a piece holds many rows, small
// enough that the piece, its history and the rows made from it stay in cache.
const size_t kPngPieceBytes = 64 * 1024;

// The inflated size the image needs: the sum over its passes of (1 + row bytes) x rows. False
// when it does not fit in 64 bits.
bool png_frame_data_size(const Header& header, uint64_t& size);

}  // namespace png
}  // namespace bn
