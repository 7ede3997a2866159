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

// No extension area and no developer directory (both offsets 0), then the footer text and its
// zero byte.
void make_footer(uint8_t (&footer)[kTgaFooterSize]) {
  bn_memset(footer, 0, sizeof(footer));
  bn_memcpy(footer + kTgaFooterTextAt, kTgaFooterText, kTgaFooterTextSize);
}

// The header's sizes are 16-bit, so wider or taller pictures are refused; so are pictures
// whose file the host could not store (its sizes are 32-bit). Both are decided, and the whole
// file built in one block, before the file is opened; the file layer then takes the block over
// as the stream's content, so the file is held once, at its exact size.
bool write_tga_file(const char* path, const uint8_t* rgba, int width, int height) {
  if (path == nullptr || rgba == nullptr || width <= 0 || height <= 0) return false;
  if (width > 0xFFFF || height > 0xFFFF) return BN_REFUSED("width or height above 65535", kNoOffset);
  const uint64_t row_bytes = static_cast<uint64_t>(width) * 4;
  const uint64_t pixel_bytes = row_bytes * static_cast<uint64_t>(height);
  const uint64_t file_bytes = kTgaHeaderSize + pixel_bytes + kTgaFooterSize;
  if (file_bytes > BNFS_FILE_SIZE_MAX) return BN_REFUSED(kFileTooLarge, kNoOffset);
  uint8_t* bytes = static_cast<uint8_t*>(bn_malloc(static_cast<size_t>(file_bytes)));
  if (bytes == nullptr) return BN_REFUSED_ALLOCATION(file_bytes);

  uint8_t* header = bytes;
  bn_memset(header, 0, kTgaHeaderSize);
  header[2] = 2;  // uncompressed true colour
  store_le16(header + 12, static_cast<uint16_t>(width));
  store_le16(header + 14, static_cast<uint16_t>(height));
  header[16] = 32;
  header[17] = 0x28;  // 8 alpha bits; bit 5: top row first
  for (int y = 0; y < height; y++) {
    const size_t at = static_cast<size_t>(y) * static_cast<size_t>(row_bytes);
    swap_red_blue32(rgba + at, row_bytes / 4, bytes + kTgaHeaderSize + at);
  }
  uint8_t footer[kTgaFooterSize];
  make_footer(footer);
  bn_memcpy(bytes + kTgaHeaderSize + pixel_bytes, footer, kTgaFooterSize);
  return store_file_block(path, bytes, static_cast<size_t>(file_bytes));
}

}  // namespace

bool save_tga_rgba8_file(const char* path, const uint8_t* rgba, int width, int height) {
  BN_BEGIN_REFUSALS(kTgaName);
  const bool ok = write_tga_file(path, rgba, width, height);
  if (ok) BN_CLEAR_REFUSAL();
  return ok;
}

}  // namespace png
}  // namespace bn
