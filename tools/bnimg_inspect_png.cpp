// PNG and APNG structure for `info -v`: what IHDR, PLTE, tRNS, acTL and each fcTL held, and
// every chunk the walk took, with its place and length (each one's CRC had matched).
#include <string>

#include "codec/png/png_records.h"
#include "tools/bnimg_inspect.h"

namespace bnimg {
namespace {

const char* colour_type_name(uint32_t type) {
  switch (type) {
    case bn::png::kColorGray: return "grey";
    case bn::png::kColorRgb: return "RGB";
    case bn::png::kColorPalette: return "palette";
    case bn::png::kColorGrayAlpha: return "grey + alpha";
    case bn::png::kColorRgba: return "RGBA";
    default: return "unknown";
  }
}
const char* const kInterlace[] = {"none", "Adam7"};
const char* const kDispose[] = {"none", "background", "previous"};
const char* const kBlend[] = {"source", "over"};

// Chunk types are four ASCII letters; anything else is shown as \xNN.
std::string type_text(uint32_t type) {
  std::string s;
  for (int shift = 24; shift >= 0; shift -= 8) {
    const unsigned c = (type >> shift) & 0xFF;
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
      s += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof(hex), "\\x%02x", c);
      s += hex;
    }
  }
  return s;
}

}  // namespace

void Structure::png_chunk(uint32_t type, uint64_t at, uint32_t length) { png_.chunks.push_back({type, at, length}); }
void Structure::png_header(const bn::png::Header& header) { png_.header = header; }
void Structure::png_palette(uint32_t entries) { png_.palette_entries = entries; }
void Structure::png_transparency(uint32_t bytes) { png_.transparency_bytes = bytes; }

void Structure::png_animation(uint32_t frames, uint32_t plays) {
  png_.animated = true;
  png_.frames_declared = frames;
  png_.plays = plays;
}

void Structure::png_frame(const bn::png::ParsedPng::Frame& f, uint32_t delay_numerator, uint32_t delay_denominator) {
  png_.frames.push_back({f.width, f.height, f.x_offset, f.y_offset, delay_numerator, delay_denominator, f.dispose_op,
                         f.blend_op});
}

void Structure::png_end(uint64_t bytes_after) { png_.bytes_after_end = bytes_after; }

std::string Structure::png_text() const {
  std::string out;
  if (png_.header) {
    const bn::png::Header& h = *png_.header;
    add_line(out, 1, "header: %ux%u, colour type %u (%s), bit depth %u, interlace %u (%s)", h.width, h.height,
             h.color_type, colour_type_name(h.color_type), h.bit_depth, h.interlace, name_of(h.interlace, kInterlace, 2));
    const std::string palette = png_.palette_entries ? std::to_string(*png_.palette_entries) + " entries" : "none";
    const std::string trns = png_.transparency_bytes ? std::to_string(*png_.transparency_bytes) + " bytes" : "none";
    add_line(out, 1, "palette: %s, tRNS: %s", palette.c_str(), trns.c_str());
  } else {
    add_line(out, 1, "header: not read");
  }
  if (png_.animated) {
    add_line(out, 1, "animation: %u frames declared, %zu fcTL, plays %u%s", png_.frames_declared, png_.frames.size(),
             png_.plays, png_.plays == 0 ? " (forever)" : "");
    for (size_t i = 0; i < png_.frames.size(); i++) {
      const PngFrame& f = png_.frames[i];
      // A denominator of 0 means hundredths of a second.
      const uint32_t den = f.delay_denominator == 0 ? 100 : f.delay_denominator;
      add_line(out, 2, "frame %zu: %ux%u at %u,%u, delay %u/%u s, dispose %u (%s), blend %u (%s)", i + 1, f.width,
               f.height, f.x, f.y, f.delay_numerator, den, f.dispose, name_of(f.dispose, kDispose, 3), f.blend,
               name_of(f.blend, kBlend, 2));
    }
  }
  add_line(out, 1, "chunks: %zu", png_.chunks.size());
  for (const PngChunk& c : png_.chunks) {
    add_line(out, 2, "%s at %llu: length %u, CRC ok", type_text(c.type).c_str(), static_cast<unsigned long long>(c.at),
             c.length);
  }
  if (png_.bytes_after_end && *png_.bytes_after_end > 0) {
    add_line(out, 1, "%llu bytes after IEND (ignored)", static_cast<unsigned long long>(*png_.bytes_after_end));
  }
  return out;
}

}  // namespace bnimg
