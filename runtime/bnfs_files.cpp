// Whole-file operations of the file layer (remove, rename, read and write a whole file), the
// standard stream pointers and the image-mount entry points kept for older hosts.
#include <stdint.h>

#include "crt/alloc.h"
#include "crt/errno.h"
#include "crt/string.h"
#include "runtime/bnfs.h"
#include "runtime/bnfs_file.h"
#include "runtime/host.h"

extern "C" {

BNFSFile* bn_stdin = nullptr;
BNFSFile* bn_stdout = nullptr;
BNFSFile* bn_stderr = nullptr;

#ifdef BN_FREESTANDING
// The boot host links against the standard names; they are the same objects.
extern BNFSFile* stdin __attribute__((alias("bn_stdin")));
extern BNFSFile* stdout __attribute__((alias("bn_stdout")));
extern BNFSFile* stderr __attribute__((alias("bn_stderr")));
#endif

}  // extern "C"

extern "C" int bnfs_remove(const char* path) {
  if (path == nullptr) {
    bn_errno = BN_EINVAL;
    return -1;
  }
  if (!bnfs_keep_readers(path)) return -1;
  if (bn_host_file_remove(path) == 0) {
    bn_errno = BN_EIO;
    return -1;
  }
  return 0;
}

extern "C" int bnfs_rename(const char* from, const char* to) {
  if (from == nullptr || to == nullptr) {
    bn_errno = BN_EINVAL;
    return -1;
  }
  HostFileInfo info = {};
  if (bn_host_file_lookup(from, &info) == 0) {
    bn_errno = BN_ENOENT;
    return -1;
  }
  // Storing a file onto its own name and then removing that name would lose it.
  if (bn_strcmp(from, to) == 0) return 0;
  const uint8_t* bytes = static_cast<const uint8_t*>(bn_host_pointer(info.address));
  if (!bnfs_keep_readers_of(bytes, info.size) || !bnfs_keep_readers(to)) return -1;
  if (bn_host_file_store(to, bytes, info.size) == 0) {
    bn_errno = BN_EIO;
    return -1;
  }
  if (bn_host_file_remove(from) == 0) {
    bn_errno = BN_EIO;  // the content now exists under both names
    return -1;
  }
  return 0;
}

extern "C" bool bnfs_read_entire_file(const char* path, uint8_t** out_data, size_t* out_size) {
  if (path == nullptr || out_data == nullptr || out_size == nullptr) return false;
  HostFileInfo info = {};
  if (bn_host_file_lookup(path, &info) == 0) return false;
  // An empty file still gets a block of its own, so the caller always has one to free.
  uint8_t* block = static_cast<uint8_t*>(bn_malloc(info.size != 0 ? info.size : 1));
  if (block == nullptr) return false;
  if (info.size != 0) bn_memcpy(block, bn_host_pointer(info.address), info.size);
  *out_data = block;
  *out_size = info.size;
  return true;
}

extern "C" bool bnfs_write_entire_file(const char* path, const void* src, size_t size) {
  if (path == nullptr || (src == nullptr && size != 0)) return false;
  // The host's byte count is 32 bits; a larger content is refused, never stored cut.
  if (size > BNFS_FILE_SIZE_MAX) return false;
  if (!bnfs_keep_readers(path)) return false;
  return bn_host_file_store(path, src, static_cast<uint32_t>(size)) != 0;
}

extern "C" int bnfs_mount_image(const void*, size_t) { return 0; }
extern "C" void bnfs_unmount(void) {}
extern "C" bool bnfs_is_mounted(void) { return true; }
extern "C" int bnfs_register_virtual_file(const char*, const void*, size_t) { return 0; }
extern "C" void bnfs_clear_virtual_files(void) {}
extern "C" const uint8_t* bnfs_image_data(void) { return nullptr; }
extern "C" size_t bnfs_image_size(void) { return 0; }
extern "C" int bnfs_export_image(const char*) { return 0; }
