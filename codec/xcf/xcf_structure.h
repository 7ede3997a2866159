// The XCF reader's records and parsers: the file header, the image and layer property lists,
// the offsets, one layer's tiles. load_xcf_memory (xcf_reader.cpp) drives them; tests call them
// directly. All offsets are absolute positions in the caller's buffer, held in 64 bits.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "codec/backing.h"
#include "codec/cpu/cpu.h"
#include "codec/refusal.h"
#include "codec/visitor.h"
#include "crt/vector.h"

namespace bn {
namespace png {

#if BN_REFUSAL_REASONS
// Why a file is refused (codec/refusal.h), for the rules checked at more than one site: the
// bounds check before the canvas and the decoder after it, or the image's and the layers'
// property lists. A build without the reasons never names them.
constexpr char kXcfPropertyListPastEnd[] = "property list past the end";
constexpr char kXcfPropertyPastEnd[] = "property length past the end";
constexpr char kXcfPropertyEndLength[] = "property list end with a nonzero length";
constexpr char kXcfLayerTooLarge[] = "layer too large";
constexpr char kXcfTileOffsetZero[] = "tile offset zero";
constexpr char kXcfTileOffsetPastEnd[] = "tile offset past the end";
constexpr char kXcfTileDataPastEnd[] = "tile data past the end";
constexpr char kXcfRleCutShort[] = "RLE tile cut short";
constexpr char kXcfZlibDamaged[] = "zlib tile does not inflate";
constexpr char kXcfZlibWrongSize[] = "zlib tile inflates to the wrong size";
constexpr char kXcfCompressionUnsupported[] = "compression not supported";
#endif

struct XcfImageInfo {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t base_type = 0;     // 0 RGB, 1 grey, 2 indexed; checked, otherwise unused
  uint32_t version = 0;       // 0 for "file"
  uint32_t pointer_size = 4;  // offsets are 8 bytes from version 11 on
  uint32_t compression = 0;   // tile compression: 0 raw, 1 RLE, 2 zlib
  bn::vector<uint8_t> colormap;  // 3 bytes per entry
};

struct XcfLayerInfo {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t type = 0;  // 0 RGB, 1 RGBA, 2 grey, 3 grey+alpha, 4 indexed, 5 indexed+alpha
  bool visible = true;
  uint32_t opacity = 255;
  int32_t offset_x = 0;
  int32_t offset_y = 0;
  uint64_t hierarchy = 0;
#if BN_VISITS
  uint64_t name_at = 0;  // the stored name, for the walk's visitor
  uint32_t name_length = 0;
#endif
};

// Bytes per decoded pixel, by layer type 0..5.
extern const uint32_t kXcfBytesPerPixel[6];

// Reads the header up to and including the image property list; pos is left at the first
// layer offset.
bool xcf_parse_header(const uint8_t* data, size_t size, XcfImageInfo& info, uint64_t& pos);

// Starts at the first property; on success pos is just past the end entry's length field.
bool xcf_parse_image_properties(const uint8_t* data, size_t size, uint64_t& pos, XcfImageInfo& info);

// One offset of pointer_size bytes (4, or else 8) at pos; pos and out change only on success.
bool xcf_take_pointer(const uint8_t* data, size_t size, uint64_t& pos, uint32_t pointer_size, uint64_t& out);

// The layer record at offset. layer must hold its defaults (visible, opacity 255, offsets 0).
bool xcf_parse_layer(const uint8_t* data, size_t size, const XcfImageInfo& info, uint64_t offset,
                     XcfLayerInfo& layer);
// The same; record_end receives the position just past the record (after the mask offset).
bool xcf_parse_layer(const uint8_t* data, size_t size, const XcfImageInfo& info, uint64_t offset,
                     XcfLayerInfo& layer, uint64_t& record_end);

// Tiles are 64 x 64 pixels, listed row by row; the last column and row may be narrower.
const uint32_t kXcfTileSize = 64;

// Where a layer's pixels are: its hierarchy's first level and that level's table of tile
// offsets. xcf_parse_level checks the hierarchy and the level against the layer (sizes, layer
// type, bytes per pixel, a nonzero level offset) and that the whole table and its zero
// terminator are in the file; the tile offsets themselves are checked by whoever reads them.
struct XcfLevel {
  uint32_t bpp = 0;
  uint64_t tiles_x = 0;
  uint64_t tiles_y = 0;
  uint64_t table = 0;      // position of the first tile offset
  uint64_t table_end = 0;  // just past the terminator
};
bool xcf_parse_level(const uint8_t* data, size_t size, const XcfImageInfo& info, const XcfLayerInfo& layer,
                     XcfLevel& level);

// Where a tile's stored bytes may lie, from its offset: up to the next tile's offset when that
// is greater, else to the end of the file (next is 0 after the last tile). A next offset past
// the end of the file is cut back to it, so the span never leaves the buffer.
inline uint64_t xcf_tile_span_end(uint64_t offset, uint64_t next, uint64_t size) {
  return next > offset && next < size ? next : size;
}

// Bytes a file may make the reader read more than once, in all: about 64 KiB, so that whatever
// they name decodes to at most 64 MiB (kUnprovenBytes) beyond what the file itself holds.
const uint64_t kXcfRereadSlack = kUnprovenBytes / kDeflateMaxExpansion;

// Checked before the canvas is sized (xcf_bounds.cpp): every listed layer parses, every painted
// layer (visible, opacity above 0) has its level, its tile table and tile data able to fill
// each tile in the file, and decoding them reads and produces no more than the file's bytes can
// back. False refuses the file: its decoding would fail, or cost more than the file justifies.
bool xcf_layers_backed(const uint8_t* data, size_t size, const XcfImageInfo& info, const bn::vector<uint64_t>& offsets);

// layer.width x layer.height RGBA8 pixels, opacity applied, into out (allocated fallibly).
bool xcf_decode_layer_pixels(const uint8_t* data, size_t size, const XcfImageInfo& info,
                             const XcfLayerInfo& layer, bn::vector<uint8_t>& out);

// Decodes the layer as xcf_decode_layer_pixels does and composes it onto the canvas (the
// image's size, RGBA8) at its offsets with the over operator, tile by tile, without holding the
// layer's pixels. The result equals decoding the layer whole and composing it pixel by pixel
// with alpha_over_pixel. canvas_blank: no layer has been composed yet (the canvas is all 0).
// On a canvas of 0 x 0 (info.width and height 0, canvas null) nothing is composed, and the call
// only tells whether every tile of the layer decodes.
bool xcf_compose_layer(const uint8_t* data, size_t size, const XcfImageInfo& info, const XcfLayerInfo& layer,
                       bool canvas_blank, uint8_t* canvas);

// One RLE tile of pixel_count pixels of bpp bytes, channel after channel, into out (interleaved).
bool xcf_decode_rle_tile(const uint8_t* src, size_t len, uint32_t pixel_count, uint32_t bpp,
                         bn::vector<uint8_t>& out);

// The same runs decoded into bpp planes, plane ch at planes + ch x plane_stride. Each plane
// needs pixel_count + kXcfPlaneSlack bytes: short runs are written with fixed-size stores.
const uint32_t kXcfPlaneSlack = 32;
bool xcf_decode_rle_planes(const uint8_t* src, size_t len, uint32_t pixel_count, uint32_t bpp, uint8_t* planes,
                           size_t plane_stride);

// Composes count RGBA8 pixels of src over dst, in place: for every pixel exactly
// alpha_over_pixel(dst, src), computed in vector registers.
void xcf_compose_row(uint8_t* dst, const uint8_t* src, size_t count);
// Its forms, best first (codec/cpu/cpu.h): AVX2 and SSE2.
typedef void (*ComposeRowFn)(uint8_t* dst, const uint8_t* src, size_t count);
const size_t kComposeRowVariantCount = 2;
extern const Variant<ComposeRowFn> kComposeRowVariants[kComposeRowVariantCount];

}  // namespace png
}  // namespace bn
