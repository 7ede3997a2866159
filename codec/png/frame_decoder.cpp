#include "codec/png/frame_decoder.h"

#include "codec/backing.h"
#include "codec/bytes.h"
#include "codec/deflate/inflater.h"
#include "codec/png/row_convert.h"
#include "codec/png/unfilter.h"
#include "crt/string.h"

namespace bn {
namespace png {

const uint32_t kAdam7StartX[7] = {0, 4, 0, 2, 0, 1, 0};
const uint32_t kAdam7StartY[7] = {0, 0, 4, 0, 2, 0, 1};
const uint32_t kAdam7StepX[7] = {8, 8, 4, 4, 2, 2, 1};
const uint32_t kAdam7StepY[7] = {8, 8, 8, 4, 4, 2, 2};

namespace {

// One pass of an image (the whole image when not interlaced): where its pixels go in the
// output, and its size.
struct Pass {
  uint32_t x0, y0, dx, dy;
  uint32_t width, height;
};

uint32_t samples_per_pixel(uint32_t color_type) {
  switch (color_type) {
    case 0: return 1;
    case 2: return 3;
    case 3: return 1;
    case 4: return 2;
    default: return 4;
  }
}

uint64_t bits_per_pixel(const Header& header) {
  return static_cast<uint64_t>(header.bit_depth) * samples_per_pixel(header.color_type);
}

// At most 64 bits a pixel and 2^32 - 1 pixels a row: no overflow.
uint64_t row_bytes(uint64_t bits, uint32_t width) { return (bits * width + 7) / 8; }

uint32_t pass_extent(uint32_t size, uint32_t start, uint32_t step) {
  return size > start ? (size - 1 - start) / step + 1 : 0;
}

// The passes that hold pixels, in file order; empty Adam7 passes take no bytes at all, not
// even filter bytes, and are left out.
int passes_of(const Header& header, Pass passes[7]) {
  if (header.interlace == 0) {
    passes[0] = {0, 0, 1, 1, header.width, header.height};
    return 1;
  }
  int count = 0;
  for (int p = 0; p < 7; p++) {
    Pass pass = {kAdam7StartX[p], kAdam7StartY[p], kAdam7StepX[p], kAdam7StepY[p], 0, 0};
    pass.width = pass_extent(header.width, pass.x0, pass.dx);
    pass.height = pass_extent(header.height, pass.y0, pass.dy);
    if (pass.width != 0 && pass.height != 0) passes[count++] = pass;
  }
  return count;
}

uint64_t stored_row(const Header& header, const Pass& pass) { return 1 + row_bytes(bits_per_pixel(header), pass.width); }

// Non-interlaced 8-bit RGBA: each row is unfiltered from the window straight into its place in
// the output, the previous output row serving as the previous row.
bool decode_rgba8_direct(const Header& header, Inflater& inflater, uint8_t* out) {
  const size_t stride = static_cast<size_t>(header.width) * 4;
  const uint8_t* prev = nullptr;
  for (uint32_t y = 0; y < header.height; y++) {
    if (!inflater.fill(1 + stride) || inflater.ready() < 1 + stride) return false;
    const uint8_t* data = inflater.output.data() + inflater.consumed;
    uint8_t* row = out + y * stride;
    if (!unfilter_row_to(data[0], row, data + 1, prev, stride, 4)) return false;
    inflater.consumed += 1 + stride;
    prev = row;
  }
  return true;
}

// One pass through two row buffers (current and previous, swapped after each row) and, for a
// pass whose pixels are not adjacent in the output, a converted row to scatter from.
bool decode_pass(const Header& header, const DecodeTables& tables, const Pass& pass, Inflater& inflater,
                 uint8_t* scratch, uint8_t* out) {
  const size_t bpp = static_cast<size_t>((bits_per_pixel(header) + 7) / 8);
  const size_t length = static_cast<size_t>(row_bytes(bits_per_pixel(header), pass.width));
  const size_t out_stride = static_cast<size_t>(header.width) * 4;
  uint8_t* current = scratch;
  uint8_t* previous = scratch + length;
  uint8_t* converted = scratch + 2 * length;
  bool first = true;
  for (uint32_t r = 0; r < pass.height; r++) {
    if (!inflater.fill(1 + length) || inflater.ready() < 1 + length) return false;
    const uint8_t* data = inflater.output.data() + inflater.consumed;
    if (!unfilter_row_to(data[0], current, data + 1, first ? nullptr : previous, length, bpp)) return false;
    inflater.consumed += 1 + length;
    first = false;
    uint8_t* target = out + (static_cast<size_t>(pass.y0) + static_cast<size_t>(r) * pass.dy) * out_stride;
    if (pass.dx == 1) {
      if (!convert_row_to_rgba8(header, tables, current, pass.width, target)) return false;
    } else {
      if (!convert_row_to_rgba8(header, tables, current, pass.width, converted)) return false;
      uint8_t* pixel = target + static_cast<size_t>(pass.x0) * 4;
      for (uint32_t i = 0; i < pass.width; i++) {
        __builtin_memcpy(pixel, converted + 4 * static_cast<size_t>(i), 4);
        pixel += static_cast<size_t>(pass.dx) * 4;
      }
    }
    uint8_t* t = current;
    current = previous;
    previous = t;
  }
  return true;
}

// The passes one after the other, each through row buffers.
bool decode_passes(const Header& header, const DecodeTables& tables, const Pass* passes, int count,
                   Inflater& inflater, uint8_t* out) {
  const uint64_t bits = bits_per_pixel(header);
  uint64_t scratch_size = 0;
  for (int p = 0; p < count; p++) {
    const uint64_t s = 2 * row_bytes(bits, passes[p].width) + (passes[p].dx == 1 ? 0 : 4 * static_cast<uint64_t>(passes[p].width));
    if (s > scratch_size) scratch_size = s;
  }
  bn::vector<uint8_t> scratch;
  if (scratch_size > static_cast<size_t>(-1) || !scratch.try_resize_for_overwrite(static_cast<size_t>(scratch_size)))
    return false;
  for (int p = 0; p < count; p++) {
    if (!decode_pass(header, tables, passes[p], inflater, scratch.data(), out)) return false;
  }
  return true;
}

}  // namespace

bool png_frame_data_size(const Header& header, uint64_t& size) {
  Pass passes[7];
  const int count = passes_of(header, passes);
  const uint64_t bits = bits_per_pixel(header);
  uint64_t total = 0;
  for (int p = 0; p < count; p++) {
    const uint64_t stored = 1 + row_bytes(bits, passes[p].width);
    const uint64_t rows = passes[p].height;
    if (rows == 0) continue;  // only for a caller that skipped the IHDR rules
    if (stored > (~static_cast<uint64_t>(0) - total) / rows) return false;
    total += stored * rows;
  }
  size = total;
  return true;
}

bool decode_png_frame(const Header& header, const bn::vector<ByteSpan>& spans, const DecodeTables& tables,
                      bn::vector<uint8_t>& out) {
  return decode_png_frame_in_pieces(header, spans, tables, out, kPngPieceBytes);
}

bool decode_png_frame_in_pieces(const Header& header, const bn::vector<ByteSpan>& spans, const DecodeTables& tables,
                                bn::vector<uint8_t>& out, size_t piece) {
  if (!pixel_count_ok(header.width, header.height)) return false;
  uint64_t needed = 0;
  if (!png_frame_data_size(header, needed)) return false;
  // Before anything is inflated or sized: the data present must be able to inflate to the rows
  // the image needs, or a small file could claim a huge image.
  uint64_t compressed = 0;
  for (size_t i = 0; i < spans.size(); i++) {
    compressed = spans[i].size > ~static_cast<uint64_t>(0) - compressed ? ~static_cast<uint64_t>(0)
                                                                       : compressed + spans[i].size;
  }
  if (needed > deflate_max_output(compressed)) return false;

  Pass passes[7];
  const int count = passes_of(header, passes);
  uint64_t longest_row = 0;
  for (int p = 0; p < count; p++) {
    if (stored_row(header, passes[p]) > longest_row) longest_row = stored_row(header, passes[p]);
  }
  if (longest_row > static_cast<size_t>(-1)) return false;
  if (piece < longest_row) piece = static_cast<size_t>(longest_row);

  // The stream may not grow past the rows the image needs, and must hold all of them. The first
  // piece is inflated before the output is sized, so a stream that fails at once costs no
  // output.
  Inflater inflater;
  if (!inflater.open(spans, needed, piece)) return false;
  if (count > 0 && !inflater.fill(static_cast<size_t>(stored_row(header, passes[0])))) return false;

  // Every pixel is written below (the Adam7 passes cover each exactly once), so the output
  // needs no zero fill.
  const uint64_t out_size = static_cast<uint64_t>(header.width) * header.height * 4;
  out.clear();
  if (out_size > static_cast<size_t>(-1) || !out.try_resize_for_overwrite(static_cast<size_t>(out_size))) return false;

  if (header.interlace == 0 && header.color_type == 6 && header.bit_depth == 8) {
    if (!decode_rgba8_direct(header, inflater, out.data())) return false;
  } else if (!decode_passes(header, tables, passes, count, inflater, out.data())) {
    return false;
  }
  // Every inflated byte must have been used, and the stream must end with the last row.
  return inflater.finish();
}

}  // namespace png
}  // namespace bn
