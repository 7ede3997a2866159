#include "codec/readers.h"
#include "codec/refusal.h"
#include "crt/vector.h"
#include "runtime/bnfs.h"

namespace bn {
namespace png {

// The file is read whole and closed before decoding starts, so it is never held open while
// pixels are decoded.
bool load_file(const char* path, Image& image) {
  clear_image(image);
  BN_CLEAR_REFUSAL();
  if (path == nullptr) return false;
  BNFSFile* file = bnfs_fopen(path, "rb");
  if (file == nullptr) return false;
  if (bnfs_fseek(file, 0, BNFS_SEEK_END) != 0) {
    bnfs_fclose(file);
    return false;
  }
  long size = bnfs_ftell(file);
  if (size < 0 || bnfs_fseek(file, 0, BNFS_SEEK_SET) != 0) {
    bnfs_fclose(file);
    return false;
  }
  bn::vector<uint8_t> buffer;
  bool read_ok = true;
  if (size > 0) {
    // The file chooses this size: a refusal is a failed load, not a halt. Bytes a short read
    // leaves unwritten are never used, so the buffer needs no fill.
    const size_t n = static_cast<size_t>(size);
    if (!buffer.try_resize_for_overwrite(n)) {
      bnfs_fclose(file);
      return BN_REFUSED_ALLOCATION(n);
    }
    read_ok = bnfs_fread(buffer.data(), 1, n, file) == n;
  }
  bool closed = bnfs_fclose(file) == 0;
  if (!read_ok || !closed) return false;
  return load_memory(buffer.data(), buffer.size(), image);
}

bool save_rgba8_file(const char* path, const uint8_t* rgba, int width, int height) {
  return save_png_rgba8_file(path, rgba, width, height);
}

}  // namespace png
}  // namespace bn
