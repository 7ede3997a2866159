// The stream record behind the opaque BNFSFile of runtime/bnfs.h. Internal to the file layer;
// tests may read it to check the layer's invariants.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "runtime/bnfs.h"

enum class FileKind : uint32_t { Regular = 0, Stdin = 1, Stdout = 2, Stderr = 3 };

struct BNFSFile {
  FileKind kind;
  char name[BNFS_NAME_MAX + 1];
  // Where reads come from: the host's bytes of a read-only file, else buffer; null while empty.
  const uint8_t* data;
  // Owned by the stream; null until a copy or a write needs it. A read-only stream gets one
  // when the layer itself is about to replace or remove the file it reads in place.
  uint8_t* buffer;
  uint64_t size;
  uint64_t capacity;  // 0, or the first need (at least 256) times 2^k; a private copy: size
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
  // The layer's list of open streams (runtime/bnfs_streams.cpp), newest first.
  BNFSFile* previous;
  BNFSFile* next;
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

// The list of open streams: a stream joins it when it is made and leaves it when released.
void bnfs_link_stream(BNFSFile* stream);
void bnfs_unlink_stream(BNFSFile* stream);

// Called before the layer replaces or removes a stored file: every open stream that reads
// the file's bytes in place (found by the host address its lookup gives, not by name) takes a
// private copy of them, so it goes on reading its own file. False, with bn_errno = BN_ENOMEM
// and the store left alone by the caller, when a copy cannot be allocated.
bool bnfs_keep_readers(const char* name);
// The same for a file whose host bytes the caller has looked up already.
bool bnfs_keep_readers_of(const uint8_t* bytes, uint64_t size);

// At exit, as C's exit does with every stream: each open file stream is closed, so what was
// written reaches the store and temporary files go. The console streams stay open (they hold
// nothing unwritten but the console's line, which exit sends on its own), so exit-time
// destructors and the host's own stop may still print.
void bnfs_close_all(void);

#ifdef __cplusplus
}
#endif
