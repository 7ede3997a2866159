#include "boot/host/image_file.h"

#include <stdlib.h>

#include "crt/errno.h"
#include "runtime/bnfs.h"

namespace boot {
namespace {

// The whole file into a new block from malloc, or null with r.error set. The stream is closed
// before the block is decoded, as load_file closes its file.
uint8_t* read_whole(const char* name, ImageRead& r) {
  bn_errno = 0;
  BNFSFile* f = bnfs_fopen(name, "rb");
  if (f == nullptr) {
    r.error = bn_errno;
    return nullptr;
  }
  long end = -1;
  if (bnfs_fseek(f, 0, BNFS_SEEK_END) == 0) end = bnfs_ftell(f);
  if (end < 0 || bnfs_fseek(f, 0, BNFS_SEEK_SET) != 0) {
    r.error = bn_errno != 0 ? bn_errno : BN_EIO;
    bnfs_fclose(f);
    return nullptr;
  }
  r.size = static_cast<uint64_t>(end);
  uint8_t* block = static_cast<uint8_t*>(malloc(r.size != 0 ? r.size : 1));
  const bool read = block != nullptr && bnfs_fread(block, 1, r.size, f) == r.size;
  const bool closed = bnfs_fclose(f) == 0;
  if (block == nullptr) r.error = BN_ENOMEM;
  else if (!read || !closed) r.error = bn_errno != 0 ? bn_errno : BN_EIO;
  if (r.error != 0) {
    free(block);
    return nullptr;
  }
  return block;
}

}  // namespace

ImageRead read_image(const char* name, bn::png::Image& image) {
  ImageRead r;
  uint8_t* bytes = read_whole(name, r);
  if (bytes == nullptr) return r;
  const size_t size = static_cast<size_t>(r.size);
  r.format = bn::png::format_of_bytes(bytes, size);
  if (r.format != nullptr) {
    r.ok = bn::png::load_memory(bytes, size, image);
#if BN_REFUSAL_REASONS
    // Copied at once: the record is the library's, and the next load or save replaces it.
    // (Bytes no reader takes never reach load_memory, so the record is then another call's.)
    const bn::png::Refusal* refusal = r.ok ? nullptr : bn_last_refusal();
    if (refusal != nullptr) r.refusal = *refusal;
#endif
  }
  free(bytes);
  return r;
}

bool save_image(const bn::png::FormatEntry& format, const char* name, const bn::png::Image& image) {
  return format.save(name, image.pixels.data(), static_cast<int>(image.width), static_cast<int>(image.height));
}

void format_list(char* out, size_t size, bool upper) {
  if (size == 0) return;
  size_t n = 0;
  int count = 0;
  while (bn::png::format_of_code(count + 1) != nullptr) count++;
  for (int code = 1; code <= count; code++) {
    const char* separator = code == 1 ? "" : code == count ? " or " : ", ";
    for (const char* s = separator; *s != '\0' && n + 1 < size; s++) out[n++] = *s;
    for (const char* s = bn::png::format_of_code(code)->name; *s != '\0' && n + 1 < size; s++) {
      out[n++] = upper && *s >= 'a' && *s <= 'z' ? static_cast<char>(*s - 'a' + 'A') : *s;
    }
  }
  out[n] = '\0';
}

}  // namespace boot
