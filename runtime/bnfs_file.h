// The stream record behind the opaque BNFSFile of runtime/bnfs.h. Internal to the file layer;
// tests may read it to check the layer's invariants.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "runtime/bnfs.h"

enum class FileKind : uint32_t { Regular = 0, Stdin = 1, Stdout = 2, Stderr = 3 };

// Longest name a stream keeps; the write-back stores the file under this name, so longer
// names are refused at open rather than cut.
#define BNFS_NAME_MAX 240

struct BNFSFile {
  FileKind kind;
  char name[BNFS_NAME_MAX + 1];
  // Where reads come from: the host's bytes of a read-only file, else buffer; null while empty.
  const uint8_t* data;
  uint8_t* buffer;  // owned by the stream; null until a copy or a write needs it
  uint64_t size;
  uint64_t capacity;  // 0, or the first need (at least 256) times 2^k
  uint64_t position;  // may lie beyond size after a seek
  int32_t pushback;   // 0 to 255, or -1 when none
  uint8_t readable;
  uint8_t writable;
  uint8_t append;
  uint8_t dirty;  // written since the last successful store
  uint8_t eof;
  uint8_t error;
  // Stdin only: the current console line with a line feed and a NUL appended.
  char line[512];
  uint64_t line_length;  // bytes of line, the line feed included
  uint64_t line_position;
  // Made by tmpfile: removed from the store at close, never stored then.
  uint8_t temporary;
};

#ifdef __cplusplus
extern "C" {
#endif

// bnfs_fwrite(block, 1, size, stream), for a caller that has its content ready in a block of
// its own from bn_malloc, which the call takes over and releases on every path. A Regular
// writable stream that holds nothing yet (no buffer, at position 0) and a block of at least
// the first capacity take the block itself as the stream's buffer, with capacity size: what a
// first write of size bytes reserves, without the copy. Returns size, or 0 as bnfs_fwrite.
size_t bnfs_fwrite_owned(void* block, size_t size, BNFSFile* stream);

#ifdef __cplusplus
}
#endif
