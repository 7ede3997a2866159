#include "codec/bytes.h"
#include "codec/formats.h"
#include "codec/image.h"
#include "codec/refusal.h"
#include "codec/writers.h"
#include "crt/alloc.h"
#include "crt/string.h"
#include "runtime/bnfs.h"

namespace bn {
namespace png {
namespace {

const uint32_t kTileSize = 64;
const uint64_t kMaxTiles = 1073741823;  // 2^30 - 1: the tile offsets must stay addressable
const uint64_t kXcfFixedBytes = 181;    // everything but the tile offsets and the tile data

// Appends big-endian 32-bit values; the buffer was reserved for the whole file beforehand.
class XcfBuffer {
 public:
  explicit XcfBuffer(uint8_t* base) : base_(base), pos_(0) {}
  void u32(uint32_t v) {
    store_be32(base_ + pos_, v);
    pos_ += 4;
  }
  void bytes(const void* p, size_t n) {
    bn_memcpy(base_ + pos_, p, n);
    pos_ += n;
  }
  size_t pos() const { return pos_; }
  uint8_t* at(size_t pos) { return base_ + pos; }

 private:
  uint8_t* base_;
  size_t pos_;
};

// Image header, one layer "Layer" with its properties, its hierarchy and its only level, up
// to the level's tile offsets. The layer begins at 59: the four zero bytes at 55 are part of
// the file as GIMP readers expect it and nothing refers to them.
void put_xcf_headers(XcfBuffer& b, uint32_t width, uint32_t height) {
  static const char kMagic[14] = {'g', 'i', 'm', 'p', ' ', 'x', 'c', 'f', ' ', 'v', '0', '0', '3', 0};
  b.bytes(kMagic, 14);
  b.u32(width);
  b.u32(height);
  b.u32(0);   // RGB
  b.u32(17);  // PROP_COMPRESSION
  b.u32(1);
  const uint8_t no_compression = 0;
  b.bytes(&no_compression, 1);
  b.u32(0);   // PROP_END
  b.u32(0);
  b.u32(59);  // the only layer
  b.u32(0);   // end of layer offsets
  b.u32(0);   // end of channel offsets
  b.u32(0);
  b.u32(width);
  b.u32(height);
  b.u32(1);  // RGB with alpha
  b.u32(6);
  b.bytes("Layer", 6);
  b.u32(6);   // PROP_OPACITY
  b.u32(4);
  b.u32(255);
  b.u32(7);   // PROP_MODE: normal
  b.u32(4);
  b.u32(0);
  b.u32(8);   // PROP_VISIBLE
  b.u32(4);
  b.u32(1);
  b.u32(15);  // PROP_OFFSETS
  b.u32(8);
  b.u32(0);
  b.u32(0);
  b.u32(0);   // PROP_END
  b.u32(0);
  b.u32(149);  // hierarchy
  b.u32(0);    // no layer mask
  b.u32(width);
  b.u32(height);
  b.u32(4);    // bytes per pixel
  b.u32(169);  // the only level
  b.u32(0);
  b.u32(width);
  b.u32(height);
}

// All offsets in the file are 32-bit, and so is the host's file size: a file that would reach
// 2^32 bytes is refused before anything is allocated or opened.
bool write_xcf_file(const char* path, const uint8_t* rgba, int width, int height) {
  if (path == nullptr || rgba == nullptr || width <= 0 || height <= 0) return false;
  const uint64_t w = static_cast<uint64_t>(width);
  const uint64_t h = static_cast<uint64_t>(height);
  const uint64_t tiles_x = (w + kTileSize - 1) / kTileSize;
  const uint64_t tiles_y = (h + kTileSize - 1) / kTileSize;
  const uint64_t tiles = tiles_x * tiles_y;
  if (tiles > kMaxTiles) return BN_REFUSED(kFileTooLarge, kNoOffset);
  const uint64_t file_bytes = kXcfFixedBytes + 4 * tiles + 4 * w * h;
  if (file_bytes > BNFS_FILE_SIZE_MAX) return BN_REFUSED(kFileTooLarge, kNoOffset);

  // Built in one block that the file layer then takes over as the stream's content: the file
  // is held once, at its exact size.
  uint8_t* file_data = static_cast<uint8_t*>(bn_malloc(static_cast<size_t>(file_bytes)));
  if (file_data == nullptr) return BN_REFUSED_ALLOCATION(file_bytes);
  XcfBuffer b(file_data);
  put_xcf_headers(b, static_cast<uint32_t>(w), static_cast<uint32_t>(h));
  const size_t slots = b.pos();
  for (uint64_t t = 0; t <= tiles; t++) b.u32(0);  // tile offsets and their terminating 0
  const size_t row_bytes = static_cast<size_t>(w) * 4;
  for (uint64_t ty = 0; ty < tiles_y; ty++) {
    const uint64_t y0 = ty * kTileSize;
    const uint64_t th = h - y0 < kTileSize ? h - y0 : kTileSize;
    for (uint64_t tx = 0; tx < tiles_x; tx++) {
      const uint64_t x0 = tx * kTileSize;
      const size_t tile_row = static_cast<size_t>(w - x0 < kTileSize ? w - x0 : kTileSize) * 4;
      store_be32(b.at(slots + 4 * static_cast<size_t>(ty * tiles_x + tx)), static_cast<uint32_t>(b.pos()));
      const uint8_t* src = rgba + static_cast<size_t>(y0) * row_bytes + static_cast<size_t>(x0) * 4;
      for (uint64_t y = 0; y < th; y++) b.bytes(src + static_cast<size_t>(y) * row_bytes, tile_row);
    }
  }

  return store_file_block(path, file_data, static_cast<size_t>(file_bytes));
}

}  // namespace

bool save_xcf_rgba8_file(const char* path, const uint8_t* rgba, int width, int height) {
  BN_BEGIN_REFUSALS(kXcfName);
  const bool ok = write_xcf_file(path, rgba, width, height);
  if (ok) BN_CLEAR_REFUSAL();
  return ok;
}

}  // namespace png
}  // namespace bn
