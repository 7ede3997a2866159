#include "codec/writers.h"

#include "crt/alloc.h"
#include "runtime/bnfs.h"
#include "runtime/bnfs_file.h"

namespace bn {
namespace png {

bool store_file_block(const char* path, uint8_t* block, size_t size) {
  BNFSFile* file = bnfs_fopen(path, "wb");
  if (file == nullptr) {
    bn_free(block);
    return false;
  }
  const bool written = bnfs_fwrite_owned(block, size, file) == size;
  const bool closed = bnfs_fclose(file) == 0;
  return written && closed;
}

}  // namespace png
}  // namespace bn
