#include "tests/codec/file_layer_hooks.h"

#include "crt/alloc.h"
#include "runtime/bnfs.h"

extern "C" {
BNFSFile* __real_bnfs_fopen(const char* path, const char* mode);
int __real_bnfs_fclose(BNFSFile* stream);
size_t __real_bnfs_fread(void* dst, size_t size, size_t count, BNFSFile* stream);
size_t __real_bnfs_fwrite(const void* src, size_t size, size_t count, BNFSFile* stream);
size_t __real_bnfs_fwrite_owned(void* block, size_t size, BNFSFile* stream);
int __real_bnfs_fseek(BNFSFile* stream, long offset, int whence);
long __real_bnfs_ftell(BNFSFile* stream);
}

namespace bntest {

FileLayerHooks& hooks() {
  static FileLayerHooks h;
  return h;
}
void reset_hooks() { hooks() = FileLayerHooks(); }

namespace {
void note(const std::string& call) {
  if (hooks().record) hooks().calls.push_back(call);
}
}  // namespace

}  // namespace bntest

using bntest::hooks;
using bntest::note;

extern "C" BNFSFile* __wrap_bnfs_fopen(const char* path, const char* mode) {
  note(std::string("fopen ") + (mode ? mode : "(null)"));
  if (hooks().fail_fopen != 0 && ++hooks().fopens == hooks().fail_fopen) return nullptr;
  return __real_bnfs_fopen(path, mode);
}

extern "C" int __wrap_bnfs_fclose(BNFSFile* stream) {
  note("fclose");
  int r = __real_bnfs_fclose(stream);
  return hooks().fail_fclose ? -1 : r;
}

extern "C" size_t __wrap_bnfs_fread(void* dst, size_t size, size_t count, BNFSFile* stream) {
  note("fread " + std::to_string(size * count));
  if (hooks().short_fread && count > 0) return __real_bnfs_fread(dst, size, count - 1, stream);
  return __real_bnfs_fread(dst, size, count, stream);
}

extern "C" size_t __wrap_bnfs_fwrite(const void* src, size_t size, size_t count, BNFSFile* stream) {
  note("fwrite " + std::to_string(size * count));
  if (hooks().short_fwrite != 0 && ++hooks().fwrites == hooks().short_fwrite) return 0;
  return __real_bnfs_fwrite(src, size, count, stream);
}

// A short write of a block the layer would take over: the block is released all the same.
extern "C" size_t __wrap_bnfs_fwrite_owned(void* block, size_t size, BNFSFile* stream) {
  note("fwrite_owned " + std::to_string(size));
  if (hooks().short_fwrite != 0 && ++hooks().fwrites == hooks().short_fwrite) {
    bn_free(block);
    return 0;
  }
  return __real_bnfs_fwrite_owned(block, size, stream);
}

extern "C" int __wrap_bnfs_fseek(BNFSFile* stream, long offset, int whence) {
  note("fseek " + std::to_string(offset) + " " + std::to_string(whence));
  if (hooks().fail_fseek != 0 && ++hooks().fseeks == hooks().fail_fseek) return -1;
  return __real_bnfs_fseek(stream, offset, whence);
}

extern "C" long __wrap_bnfs_ftell(BNFSFile* stream) {
  note("ftell");
  if (hooks().ftell_negative) return -1;
  return __real_bnfs_ftell(stream);
}
