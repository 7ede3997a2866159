// A small XCF writer for tests: header, image and layer property lists, layers with their
// hierarchy, one level and tiles stored raw, RLE or zlib. It records where each part went, so a
// test can cut or patch the bytes afterwards.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace xcftest {

struct Prop {
  uint32_t id;
  std::vector<uint8_t> payload;
};

Prop prop_u32(uint32_t id, uint32_t value);
Prop prop_offsets(int32_t x, int32_t y);
Prop prop_float(uint32_t id, float value);
Prop prop_float_bits(uint32_t id, uint32_t bits);
Prop prop_colormap(const std::vector<uint8_t>& rgb);  // n = rgb.size() / 3

struct Layer {
  uint32_t width = 1;
  uint32_t height = 1;
  uint32_t type = 1;
  std::string name = "layer";
  std::vector<Prop> props;
  std::vector<uint8_t> pixels;  // width x height x bytes-per-pixel, interleaved
  uint32_t hierarchy_bpp = 0;   // 0: the type's own
  uint32_t end_length = 0;      // length field of the property list's end entry
};

// Where the builder put the parts of one layer (absolute file positions).
struct LayerPlace {
  size_t record = 0;
  size_t hierarchy = 0;
  size_t level = 0;
  size_t tile_offsets = 0;      // first tile offset of the level
  std::vector<size_t> tiles;    // start of each tile's data
  std::vector<size_t> tile_ends;
};

struct File {
  std::string version = "v003";   // 4 bytes: "file" or "vNNN"
  uint32_t width = 1;
  uint32_t height = 1;
  uint32_t base_type = 0;
  uint32_t precision = 150;       // written from version 4 on
  int compression = 1;            // < 0: no compression property (the reader assumes 0)
  uint32_t pointer_size = 0;      // 0: 8 from version 11, else 4
  std::vector<Prop> image_props;  // written before the compression property
  uint32_t image_end_length = 0;
  std::vector<Layer> layers;
  std::vector<size_t> list;       // the layer list as indices into layers; empty: each once, in order
  std::vector<uint8_t> trailer;   // bytes after the last tile (as GIMP's channels or masks)

  // Filled by build().
  std::vector<LayerPlace> places;
  size_t layer_list = 0;

  std::vector<uint8_t> build();
};

// An empty file of a w x h canvas whose tiles use the given compression.
File canvas(uint32_t w, uint32_t h, int compression = 1);

uint32_t bytes_per_pixel(uint32_t type);
std::vector<uint8_t> rle_encode_tile(const std::vector<uint8_t>& tile, uint32_t pixel_count, uint32_t bpp);
// zlib stream of the bytes (system zlib); empty when zlib is not linked.
std::vector<uint8_t> zlib_compress(const std::vector<uint8_t>& bytes);

// Patching built bytes.
void put_be32(std::vector<uint8_t>& b, size_t pos, uint32_t v);
void put_be64(std::vector<uint8_t>& b, size_t pos, uint64_t v);
uint32_t get_be32(const std::vector<uint8_t>& b, size_t pos);

}  // namespace xcftest
