// `bnimg info -v`: a file's structure as the library's readers walk it. Structure is the walk's
// visitor (codec/visitor.h): it keeps what each event reports and prints it afterwards, one
// indented line a fact. It parses nothing itself, so what it shows is what the reader saw; a
// walk that refused the file shows as far as it went, and the refusal says why. Each format's
// events and lines are in a file of their own (bnimg_inspect_png.cpp, ...).
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "codec/bmp/bmp_reader.h"
#include "codec/formats.h"
#include "codec/tga/tga_reader.h"
#include "codec/visitor.h"

namespace bnimg {

// Appends one line at the given depth (two spaces a level), printf-style.
void add_line(std::string& out, int depth, const char* format, ...) __attribute__((format(printf, 3, 4)));

// The name of a numbered value from a table of names, or "unknown".
const char* name_of(uint32_t value, const char* const* names, size_t count);

class Structure : public bn::png::WalkVisitor {
 public:
  // Installed as the library's walk visitor for the Structure's life.
  explicit Structure(const bn::png::FormatEntry& format);
  ~Structure() override;
  Structure(const Structure&) = delete;
  Structure& operator=(const Structure&) = delete;

  // The lines for the file's format, from what its walk reported.
  std::string text() const;

  void png_chunk(uint32_t type, uint64_t at, uint32_t length) override;
  void png_header(const bn::png::Header& header) override;
  void png_palette(uint32_t entries) override;
  void png_transparency(uint32_t bytes) override;
  void png_animation(uint32_t frames, uint32_t plays) override;
  void png_frame(const bn::png::ParsedPng::Frame& frame, uint32_t delay_numerator, uint32_t delay_denominator) override;
  void png_end(uint64_t bytes_after) override;
  void bmp_header(const bn::png::BmpHeader& header, uint32_t size_field, uint64_t file_size) override;
  void bmp_masks(const bn::png::BmpMasks& masks, bool stored) override;
  void bmp_palette(uint64_t entries, uint32_t entry_bytes, uint64_t at) override;
  void tga_header(const bn::png::TgaHeader& header, bool footer) override;
  void xcf_header(const bn::png::XcfImageInfo& info, uint32_t precision) override;
  void xcf_image_properties(const bn::png::XcfImageInfo& info) override;
  void xcf_layer_list(size_t count) override;
  void xcf_layer(size_t index, uint64_t at, const bn::png::XcfLayerInfo& layer, const uint8_t* name,
                 uint32_t name_length) override;

 private:
  struct PngChunk {
    uint32_t type;
    uint64_t at;
    uint32_t length;
  };
  struct PngFrame {
    uint32_t width, height, x, y, delay_numerator, delay_denominator, dispose, blend;
  };
  struct Png {
    std::optional<bn::png::Header> header;
    std::optional<uint32_t> palette_entries;
    std::optional<uint32_t> transparency_bytes;
    bool animated = false;
    uint32_t frames_declared = 0;
    uint32_t plays = 0;
    std::vector<PngFrame> frames;
    std::vector<PngChunk> chunks;
    std::optional<uint64_t> bytes_after_end;
  };
  struct Bmp {
    std::optional<bn::png::BmpHeader> header;
    uint32_t size_field = 0;
    uint64_t file_size = 0;
    std::optional<bn::png::BmpMasks> masks;
    bool masks_stored = false;
    bool palette_read = false;
    uint64_t palette_entries = 0;
    uint32_t palette_entry_bytes = 0;
    uint64_t palette_at = 0;
  };
  struct Tga {
    std::optional<bn::png::TgaHeader> header;
    bool footer = false;
  };
  struct XcfLayer {
    uint64_t at;
    std::string name;
    uint32_t type, opacity, width, height;
    bool visible;
    int32_t offset_x, offset_y;
  };
  struct Xcf {
    bool header_read = false;
    uint32_t version = 0, precision = 0, width = 0, height = 0, base_type = 0;
    bool properties_read = false;
    uint32_t compression = 0;
    size_t colour_map_entries = 0;
    std::optional<size_t> listed;
    std::vector<XcfLayer> layers;
  };

  std::string png_text() const;
  std::string bmp_text() const;
  std::string tga_text() const;
  std::string xcf_text() const;

  const bn::png::FormatEntry& format_;
  bn::png::WalkVisitor* previous_;
  Png png_;
  Bmp bmp_;
  Tga tga_;
  Xcf xcf_;
};

}  // namespace bnimg
