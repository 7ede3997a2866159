#include "codec/bytes.h"
#include "codec/pixel_rows.h"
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

const uint32_t kBmpHeaderBytes = 14 + 108;
// The largest pixel size for which the file, 122 + S, still fits the 32-bit file size field
// and the host's store (the same bound).
const uint64_t kBmpMaxPixelBytes = BNFS_FILE_SIZE_MAX - kBmpHeaderBytes;

void build_bmp_headers(uint8_t* file_header, uint8_t* info, uint32_t width, uint32_t height, uint32_t pixel_bytes) {
  bn_memset(file_header, 0, 14);
  bn_memset(info, 0, 108);
  file_header[0] = 'B';
  file_header[1] = 'M';
  store_le32(file_header + 2, kBmpHeaderBytes + pixel_bytes);
  store_le32(file_header + 10, kBmpHeaderBytes);
  store_le32(info + 0, 108);  // BITMAPV4HEADER: bit-field masks with alpha, colour space
  store_le32(info + 4, width);
  store_le32(info + 8, static_cast<uint32_t>(-static_cast<int64_t>(height)));  // negative: top row first
  store_le16(info + 12, 1);
  store_le16(info + 14, 32);
  store_le32(info + 16, 3);  // BI_BITFIELDS
  store_le32(info + 20, pixel_bytes);
  store_le32(info + 24, 2835);  // 72 dpi in pixels per metre
  store_le32(info + 28, 2835);
  store_le32(info + 40, 0x00FF0000u);
  store_le32(info + 44, 0x0000FF00u);
  store_le32(info + 48, 0x000000FFu);
  store_le32(info + 52, 0xFF000000u);
  store_le32(info + 56, 0x73524742u);  // "sRGB"; end points and gammas stay zero
}

// The whole file is built in one block before the file is opened, so a refusal leaves no file
// behind; the file layer then takes the block over as the stream's content, so the file is
// held once, at its exact size.
bool write_bmp_file(const char* path, const uint8_t* rgba, int width, int height) {
  if (path == nullptr || rgba == nullptr || width <= 0 || height <= 0) return false;
  const uint64_t row_bytes = static_cast<uint64_t>(width) * 4;
  const uint64_t pixel_bytes = row_bytes * static_cast<uint64_t>(height);
  if (pixel_bytes > kBmpMaxPixelBytes) return BN_REFUSED(kFileTooLarge, kNoOffset);
  const uint64_t file_bytes = kBmpHeaderBytes + pixel_bytes;
  uint8_t* bytes = static_cast<uint8_t*>(bn_malloc(static_cast<size_t>(file_bytes)));
  if (bytes == nullptr) return BN_REFUSED_ALLOCATION(file_bytes);

  build_bmp_headers(bytes, bytes + 14, static_cast<uint32_t>(width), static_cast<uint32_t>(height),
                    static_cast<uint32_t>(pixel_bytes));
  for (int y = 0; y < height; y++) {
    const size_t at = static_cast<size_t>(y) * static_cast<size_t>(row_bytes);
    swap_red_blue32(rgba + at, row_bytes / 4, bytes + kBmpHeaderBytes + at);
  }
  return store_file_block(path, bytes, static_cast<size_t>(file_bytes));
}

}  // namespace

bool save_bmp_rgba8_file(const char* path, const uint8_t* rgba, int width, int height) {
  BN_BEGIN_REFUSALS(kBmpName);
  const bool ok = write_bmp_file(path, rgba, width, height);
  if (ok) BN_CLEAR_REFUSAL();
  return ok;
}

}  // namespace png
}  // namespace bn
