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

#if BN_REFUSAL_REASONS
// What can be wrong with an image's data, told in the terms of the chunk type that carries it.
enum Fault { kUnbacked, kTooShort, kSurplus, kFilterType, kPaletteIndex, kFaults };

const char* const kIdatReasons[kFaults] = {
    "IDAT: too little data for the image size",
    "IDAT: image data too short",
    "IDAT: more image data than the picture holds",
    "IDAT: unknown filter type",
    "IDAT: palette index outside the palette",
};
const char* const kFdatReasons[kFaults] = {
    "fdAT: too little data for the frame size",
    "fdAT: frame data too short",
    "fdAT: more image data than the frame holds",
    "fdAT: unknown filter type",
    "fdAT: palette index outside the palette",
};

const char* reason(const DataPlace& place, Fault fault) { return (place.in_fdat ? kFdatReasons : kIdatReasons)[fault]; }
#endif

// One pass of an image (the whole image when not interlaced): where its pixels go in the
// output, and its size.
struct Pass {
  uint32_t x0, y0, dx, dy;
  uint32_t width, height;
};

uint32_t samples_per_pixel(uint32_t color_type) {
  switch (color_type) {
    case kColorGray: return 1;
    case kColorRgb: return 3;
    case kColorPalette: return 1;
    case kColorGrayAlpha: return 2;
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

// An Inflater failure, placed at the data's first chunk. The Inflater's output limit is the
// size of the rows the image needs: a stream that would pass it holds more than the picture.
bool inflater_failed(const DataPlace& place) {
  BN_PLACE_REFUSAL(place.offset);
  BN_RESTATE_REFUSAL(kInflateOutputLimit, reason(place, kSurplus), place.offset);
  return false;
}

// Makes the next stored row of n bytes ready in the window. A stream that ends early is the
// image's fault.
bool take_row(Inflater& inflater, size_t n, const DataPlace& place) {
  if (!inflater.fill(n)) return inflater_failed(place);
  if (inflater.ready() < n) return BN_REFUSED(reason(place, kTooShort), place.offset);
  return true;
}

// Non-interlaced 8-bit RGBA: each row is unfiltered from the window straight into its place in
// the output, the previous output row serving as the previous row.
bool decode_rgba8_direct(const Header& header, Inflater& inflater, uint8_t* out, const DataPlace& place) {
  const size_t stride = static_cast<size_t>(header.width) * 4;
  const uint8_t* prev = nullptr;
  for (uint32_t y = 0; y < header.height; y++) {
    if (!take_row(inflater, 1 + stride, place)) return false;
    const uint8_t* data = inflater.output.data() + inflater.consumed;
    uint8_t* row = out + y * stride;
    if (!unfilter_row_to(data[0], row, data + 1, prev, stride, 4)) {
      return BN_REFUSED(reason(place, kFilterType), place.offset);
    }
    inflater.consumed += 1 + stride;
    prev = row;
  }
  return true;
}

// One pass through two row buffers (current and previous, swapped after each row) and, for a
// pass whose pixels are not adjacent in the output, a converted row to scatter from.
bool decode_pass(const Header& header, const DecodeTables& tables, const Pass& pass, Inflater& inflater,
                 uint8_t* scratch, uint8_t* out, const DataPlace& place) {
  const size_t bpp = static_cast<size_t>((bits_per_pixel(header) + 7) / 8);
  const size_t length = static_cast<size_t>(row_bytes(bits_per_pixel(header), pass.width));
  const size_t out_stride = static_cast<size_t>(header.width) * 4;
  uint8_t* current = scratch;
  uint8_t* previous = scratch + length;
  uint8_t* converted = scratch + 2 * length;
  bool first = true;
  for (uint32_t r = 0; r < pass.height; r++) {
    if (!take_row(inflater, 1 + length, place)) return false;
    const uint8_t* data = inflater.output.data() + inflater.consumed;
    if (!unfilter_row_to(data[0], current, data + 1, first ? nullptr : previous, length, bpp)) {
      return BN_REFUSED(reason(place, kFilterType), place.offset);
    }
    inflater.consumed += 1 + length;
    first = false;
    uint8_t* target = out + (static_cast<size_t>(pass.y0) + static_cast<size_t>(r) * pass.dy) * out_stride;
    // The conversion fails only for a palette index outside the palette.
    if (!convert_row_to_rgba8(header, tables, current, pass.width, pass.dx == 1 ? target : converted)) {
      return BN_REFUSED(reason(place, kPaletteIndex), place.offset);
    }
    if (pass.dx != 1) {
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
                   Inflater& inflater, uint8_t* out, const DataPlace& place) {
  const uint64_t bits = bits_per_pixel(header);
  uint64_t scratch_size = 0;
  for (int p = 0; p < count; p++) {
    const uint64_t s = 2 * row_bytes(bits, passes[p].width) + (passes[p].dx == 1 ? 0 : 4 * static_cast<uint64_t>(passes[p].width));
    if (s > scratch_size) scratch_size = s;
  }
  bn::vector<uint8_t> scratch;
  if (scratch_size > static_cast<size_t>(-1) || !scratch.try_resize_for_overwrite(static_cast<size_t>(scratch_size)))
    return BN_REFUSED_ALLOCATION(scratch_size);
  for (int p = 0; p < count; p++) {
    if (!decode_pass(header, tables, passes[p], inflater, scratch.data(), out, place)) return false;
  }
  return true;
}

// The file offset of a chunk whose data (after `before` bytes of it) begins at span; none when
// the record is not the reader's (a parsed file built by hand).
uint64_t chunk_offset(const ParsedPng& parsed, const ByteSpan& span, uint64_t before) {
  if (parsed.file == nullptr) return kNoOffset;
  return reinterpret_cast<uintptr_t>(span.data) - reinterpret_cast<uintptr_t>(parsed.file) - before;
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

// A chunk's length and type come before its data; an fdAT chunk's sequence number too.
DataPlace idat_place(const ParsedPng& parsed) {
  DataPlace place;
  if (!parsed.idat.empty()) place.offset = chunk_offset(parsed, parsed.idat[0], 8);
  return place;
}

DataPlace frame_place(const ParsedPng& parsed, const ParsedPng::Frame& frame) {
  if (frame.includes_default_image) return idat_place(parsed);
  DataPlace place;
  place.in_fdat = true;
  if (!frame.data.empty()) place.offset = chunk_offset(parsed, frame.data[0], 12);
  return place;
}

bool image_data_can_fill(const Header& header, uint64_t compressed, const DataPlace& place, uint64_t& needed) {
  needed = 0;
  if (!png_frame_data_size(header, needed) || needed > deflate_max_output(compressed)) {
    return BN_REFUSED(reason(place, kUnbacked), place.offset);
  }
  return true;
}

bool decode_png_frame(const Header& header, const bn::vector<ByteSpan>& spans, const DecodeTables& tables,
                      bn::vector<uint8_t>& out, const DataPlace& place) {
  return decode_png_frame_in_pieces(header, spans, tables, out, kPngPieceBytes, place);
}

bool decode_png_frame_in_pieces(const Header& header, const bn::vector<ByteSpan>& spans, const DecodeTables& tables,
                                bn::vector<uint8_t>& out, size_t piece, const DataPlace& place) {
  if (!pixel_count_ok(header.width, header.height)) return BN_REFUSED(kImageTooLarge, kIhdrDataOffset);
  // Before anything is inflated or sized: the data present must be able to inflate to the rows
  // the image needs, or a small file could claim a huge image.
  uint64_t compressed = 0;
  for (size_t i = 0; i < spans.size(); i++) compressed = saturating_add(compressed, spans[i].size);
  uint64_t needed = 0;
  if (!image_data_can_fill(header, compressed, place, needed)) return false;

  Pass passes[7];
  const int count = passes_of(header, passes);
  uint64_t longest_row = 0;
  for (int p = 0; p < count; p++) {
    if (stored_row(header, passes[p]) > longest_row) longest_row = stored_row(header, passes[p]);
  }
  if (longest_row > static_cast<size_t>(-1)) return BN_REFUSED(kImageTooLarge, kIhdrDataOffset);
  if (piece < longest_row) piece = static_cast<size_t>(longest_row);

  // The stream may not grow past the rows the image needs, and must hold all of them. The first
  // piece is inflated before the output is sized, so a stream that fails at once costs no
  // output.
  Inflater inflater;
  if (!inflater.open(spans, needed, piece) ||
      (count > 0 && !inflater.fill(static_cast<size_t>(stored_row(header, passes[0]))))) {
    return inflater_failed(place);
  }

  // Every pixel is written below (the Adam7 passes cover each exactly once), so the output
  // needs no zero fill.
  const uint64_t out_size = static_cast<uint64_t>(header.width) * header.height * 4;
  out.clear();
  if (out_size > static_cast<size_t>(-1) || !out.try_resize_for_overwrite(static_cast<size_t>(out_size))) {
    return BN_REFUSED_ALLOCATION(out_size);
  }

  if (header.interlace == 0 && header.color_type == kColorRgba && header.bit_depth == 8) {
    if (!decode_rgba8_direct(header, inflater, out.data(), place)) return false;
  } else if (!decode_passes(header, tables, passes, count, inflater, out.data(), place)) {
    return false;
  }
  // Every inflated byte must have been used, and the stream must end with the last row.
  if (!inflater.finish()) return inflater_failed(place);
  return true;
}

}  // namespace png
}  // namespace bn
