// The open streams of the file layer, kept in one list: exit closes them as C's exit does, and
// before the layer itself replaces or removes a stored file, the streams that read that file's
// bytes in place take a copy, since the host may hand the old bytes to the next file it stores.
#include <stdint.h>

#include "crt/alloc.h"
#include "crt/errno.h"
#include "crt/string.h"
#include "runtime/bnfs.h"
#include "runtime/bnfs_file.h"
#include "runtime/host.h"

namespace {

BNFSFile* gOpenStreams = nullptr;

// A stream reads the host's bytes in place when it has content but no buffer of its own
// (a read-only open of a non-empty file).
bool reads_in_place(const BNFSFile* f) { return f->buffer == nullptr && f->data != nullptr; }

bool any_reads_in_place() {
  for (const BNFSFile* f = gOpenStreams; f != nullptr; f = f->next) {
    if (reads_in_place(f)) return true;
  }
  return false;
}

// The stream's bytes into a block of its own, exactly their size: it never grows, being
// read-only.
bool take_private_copy(BNFSFile* f) {
  uint8_t* copy = static_cast<uint8_t*>(bn_malloc(static_cast<size_t>(f->size)));
  if (copy == nullptr) return false;
  bn_memcpy(copy, f->data, static_cast<size_t>(f->size));
  f->buffer = copy;
  f->data = copy;
  f->capacity = f->size;
  return true;
}

// Copies for the in-place streams that match: by their bytes, or by name when bytes is null.
bool copy_readers(const uint8_t* bytes, const char* name) {
  for (BNFSFile* f = gOpenStreams; f != nullptr; f = f->next) {
    if (!reads_in_place(f)) continue;
    if (bytes != nullptr ? f->data != bytes : bn_strcmp(f->name, name) != 0) continue;
    if (!take_private_copy(f)) {
      bn_errno = BN_ENOMEM;
      return false;
    }
  }
  return true;
}

}  // namespace

extern "C" void bnfs_link_stream(BNFSFile* stream) {
  stream->previous = nullptr;
  stream->next = gOpenStreams;
  if (gOpenStreams != nullptr) gOpenStreams->previous = stream;
  gOpenStreams = stream;
}

extern "C" void bnfs_unlink_stream(BNFSFile* stream) {
  if (stream->previous != nullptr) stream->previous->next = stream->next;
  else gOpenStreams = stream->next;
  if (stream->next != nullptr) stream->next->previous = stream->previous;
  stream->previous = nullptr;
  stream->next = nullptr;
}

extern "C" bool bnfs_keep_readers_of(const uint8_t* bytes, uint64_t size) {
  if (bytes == nullptr || size == 0) return true;  // an empty file is read from nowhere
  return copy_readers(bytes, nullptr);
}

extern "C" bool bnfs_keep_readers(const char* name) {
  // Most changes happen with no stream reading in place: no lookup then.
  if (!any_reads_in_place()) return true;
  HostFileInfo info = {};
  // Without an answer from the lookup the bytes are unknown, so the streams opened on the name
  // copy: a copy is never wrong, only a cost.
  if (bn_host_file_lookup(name, &info) == 0) return copy_readers(nullptr, name);
  return bnfs_keep_readers_of(static_cast<const uint8_t*>(bn_host_pointer(info.address)), info.size);
}

extern "C" void bnfs_close_all(void) {
  BNFSFile* f = gOpenStreams;
  while (f != nullptr) {
    BNFSFile* next = f->next;  // closing releases f
    if (f->kind == FileKind::Regular) bnfs_fclose(f);
    f = next;
  }
}
