// What the readers see as they walk a file, for a tool that shows a file's structure (bnimg
// info -v): the PNG chunk walk, the BMP and TGA headers, the XCF header and layer records call
// the installed WalkVisitor with what they have just read and accepted, so the tool prints what
// the reader itself saw. A walk that refuses the file stops, and the refusal record says why.
//
// Hosted builds only (BN_VISITS): in the freestanding archive BN_VISIT compiles to nothing, its
// arguments included, so the readers there are what they would be without it. In the hosted
// library a walk with no visitor installed pays one load and test an event.
#pragma once
#include <stddef.h>
#include <stdint.h>

#ifndef BN_VISITS
#if BN_FREESTANDING
#define BN_VISITS 0
#else
#define BN_VISITS 1
#endif
#endif

#if BN_VISITS
#include "codec/png/png_records.h"

namespace bn {
namespace png {

struct BmpHeader;
struct BmpMasks;
struct TgaHeader;
struct XcfImageInfo;
struct XcfLayerInfo;

// Every event has an empty default, so a visitor names only the formats it shows. The
// functions are defined here, in the header: the library is built without run-time type
// information, and a visitor class of a program built with it then finds everything it needs.
class WalkVisitor {
 public:
  virtual ~WalkVisitor() {}

  // PNG: each chunk whose length and CRC the walk accepted, at its file offset (its length
  // field), before its own rules are applied; the fields of IHDR as read, before its rules.
  virtual void png_chunk(uint32_t type, uint64_t at, uint32_t length) {}
  virtual void png_header(const Header& header) {}
  // A PLTE or tRNS taken, an acTL taken (plays: its second field, which decoding ignores),
  // an fcTL taken (the delay's fields, which decoding ignores).
  virtual void png_palette(uint32_t entries) {}
  virtual void png_transparency(uint32_t bytes) {}
  virtual void png_animation(uint32_t frames, uint32_t plays) {}
  virtual void png_frame(const ParsedPng::Frame& frame, uint32_t delay_numerator, uint32_t delay_denominator) {}
  // IEND taken: the walk ends, and bytes_after bytes follow it unread.
  virtual void png_end(uint64_t bytes_after) {}

  // BMP: the headers as read and accepted (size_field: the file header's own size field,
  // which decoding ignores); the masks in use (stored: from the file, else the defaults);
  // the palette read.
  virtual void bmp_header(const BmpHeader& header, uint32_t size_field, uint64_t file_size) {}
  virtual void bmp_masks(const BmpMasks& masks, bool stored) {}
  virtual void bmp_palette(uint64_t entries, uint32_t entry_bytes, uint64_t at) {}

  // TGA: the header as read (footer: the file ends in a TGA 2.0 footer), before its rules.
  virtual void tga_header(const TgaHeader& header, bool footer) {}

  // XCF: the header's fields as read, before its rules (precision: 0 before version 4); the
  // image's property list taken; the layer list (count offsets); each listed layer's record,
  // in list order (top first), its name as stored (name_length bytes at name, its NUL included
  // when it has one).
  virtual void xcf_header(const XcfImageInfo& info, uint32_t precision) {}
  virtual void xcf_image_properties(const XcfImageInfo& info) {}
  virtual void xcf_layer_list(size_t count) {}
  virtual void xcf_layer(size_t index, uint64_t at, const XcfLayerInfo& layer, const uint8_t* name,
                         uint32_t name_length) {}
};

// The visitor every walk calls (null: none). One walk runs at a time, as everything in the
// library does; a tool sets it around the load it shows and clears it after.
extern WalkVisitor* g_walk_visitor;

}  // namespace png
}  // namespace bn

#define BN_VISIT(event)                                                           \
  do {                                                                            \
    if (::bn::png::WalkVisitor* bn_visitor_ = ::bn::png::g_walk_visitor) bn_visitor_->event; \
  } while (0)
#else
#define BN_VISIT(event) static_cast<void>(0)
#endif
