#include "codec/bytes.h"
#include "codec/pixel_rows.h"
#include "codec/formats.h"
#include "codec/image.h"
#include "codec/refusal.h"
#include "crt/string.h"
#include "crt/vector.h"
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
// whose file the host could not store (its sizes are 32-bit). Both are decided, and the row
// buffer taken, before the file is opened.
bool write_tga_file(const char* path, const uint8_t* rgba, int width, int height) {
  if (path == nullptr || rgba == nullptr || width <= 0 || height <= 0) return false;
  if (width > 0xFFFF || height > 0xFFFF) return BN_REFUSED("width or height above 65535", kNoOffset);
  const uint64_t row_bytes = static_cast<uint64_t>(width) * 4;
  if (kTgaHeaderSize + row_bytes * static_cast<uint64_t>(height) + kTgaFooterSize > BNFS_FILE_SIZE_MAX) {
    return BN_REFUSED(kFileTooLarge, kNoOffset);
  }
  bn::vector<uint8_t> row;
  if (!row.try_resize_for_overwrite(static_cast<size_t>(row_bytes))) return BN_REFUSED_ALLOCATION(row_bytes);
  BNFSFile* file = bnfs_fopen(path, "wb");
  if (file == nullptr) return false;

  uint8_t header[kTgaHeaderSize];
  bn_memset(header, 0, sizeof(header));
  header[2] = 2;  // uncompressed true colour
  store_le16(header + 12, static_cast<uint16_t>(width));
  store_le16(header + 14, static_cast<uint16_t>(height));
  header[16] = 32;
  header[17] = 0x28;  // 8 alpha bits; bit 5: top row first
  bool ok = bnfs_fwrite(header, 1, sizeof(header), file) == sizeof(header);
  for (int y = 0; ok && y < height; y++) {
    const uint8_t* src = rgba + static_cast<size_t>(y) * row_bytes;
    uint8_t* dst = row.data();
    swap_red_blue32(src, row_bytes / 4, dst);
    ok = bnfs_fwrite(dst, 1, row_bytes, file) == row_bytes;
  }
  uint8_t footer[kTgaFooterSize];
  make_footer(footer);
  if (ok) ok = bnfs_fwrite(footer, 1, sizeof(footer), file) == sizeof(footer);
  bool closed = bnfs_fclose(file) == 0;
  return ok && closed;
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
