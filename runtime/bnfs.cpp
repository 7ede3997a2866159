// The bnfs streams: open, read, write, seek, flush and close over the host's file store.
#include <limits.h>

#include "crt/alloc.h"
#include "crt/errno.h"
#include "crt/string.h"
#include "runtime/bnfs.h"
#include "runtime/bnfs_file.h"
#include "runtime/console.h"
#include "runtime/host.h"

namespace {

const uint64_t kFirstCapacity = 256;

bool has_char(const char* s, char c) { return bn_strchr(s, c) != nullptr; }

// The console stream a reserved name opens (compared exactly), or Regular.
FileKind kind_of_name(const char* path) {
  if (bn_strcmp(path, BNFS_STDIN_NAME) == 0) return FileKind::Stdin;
  if (bn_strcmp(path, BNFS_STDOUT_NAME) == 0) return FileKind::Stdout;
  if (bn_strcmp(path, BNFS_STDERR_NAME) == 0) return FileKind::Stderr;
  return FileKind::Regular;
}

BNFSFile* new_stream(FileKind kind, const char* path) {
  BNFSFile* f = static_cast<BNFSFile*>(bn_malloc(sizeof(BNFSFile)));
  if (f == nullptr) return nullptr;
  bn_memset(f, 0, sizeof(BNFSFile));
  f->kind = kind;
  f->pushback = -1;
  size_t n = bn_strnlen(path, BNFS_NAME_MAX);
  bn_memcpy(f->name, path, n);
  f->name[n] = 0;
  bnfs_link_stream(f);
  return f;
}

void release_stream(BNFSFile* f) {
  bnfs_unlink_stream(f);
  bn_free(f->buffer);
  bn_free(f);
}

// A buffer's first capacity is what its first need asks (at least 256 bytes), so content
// written or copied in whole is held without spare room; then it grows by doubling, so small
// writes cost few reallocations.
bool grow(BNFSFile* f, uint64_t need) {
  if (f->capacity >= need) return true;
  uint64_t capacity = f->capacity != 0 ? f->capacity : need > kFirstCapacity ? need : kFirstCapacity;
  while (capacity < need) {
    if (capacity > UINT64_MAX / 2) return false;
    capacity *= 2;
  }
  if (capacity > SIZE_MAX) return false;
  void* p = bn_realloc(f->buffer, static_cast<size_t>(capacity));
  if (p == nullptr) return false;
  f->buffer = static_cast<uint8_t*>(p);
  f->capacity = capacity;
  f->data = f->buffer;
  return true;
}

bool write_back_failed(BNFSFile* f, int code) {
  bn_errno = code;
  f->error = 1;
  return false;
}

// The host's byte count is 32 bits: a larger file fails whole instead of being stored cut.
// Streams reading the stored file in place get their copies first; without them it stays.
bool write_back(BNFSFile* f) {
  if (f->kind != FileKind::Regular || !f->dirty) return true;
  if (f->size > BNFS_FILE_SIZE_MAX) return write_back_failed(f, BN_EIO);
  if (!bnfs_keep_readers(f->name)) return write_back_failed(f, BN_ENOMEM);
  if (bn_host_file_store(f->name, f->data, static_cast<uint32_t>(f->size)) == 0) return write_back_failed(f, BN_EIO);
  f->dirty = 0;
  return true;
}

// Next console line into f->line; false at the end of input.
bool refill_line(BNFSFile* f) {
  // A prompt written without a line end must be on screen before the input is read.
  bn_lua_flush_output();
  if (bn_host_console_read_line(f->line, 510, "", 0) == 0) return false;
  // A host that left no terminator within its 510 bytes still leaves room for both appends.
  size_t n = bn_strnlen(f->line, 510);
  f->line[n] = '\n';
  f->line[n + 1] = 0;
  f->line_length = n + 1;
  f->line_position = 0;
  return true;
}

bool mul_fits(size_t a, size_t b, size_t* out) { return !__builtin_mul_overflow(a, b, out); }

// Whole elements read by the byte-at-a-time path, the reference for the block copy below.
size_t read_bytewise(uint8_t* dst, size_t size, size_t total, BNFSFile* f) {
  for (size_t i = 0; i < total; i++) {
    int c = bnfs_getc(f);
    if (c < 0) return i / size;
    dst[i] = static_cast<uint8_t>(c);
  }
  return total / size;
}

// Same result and flags as read_bytewise on a Regular stream, in one copy.
size_t read_block(uint8_t* dst, size_t size, size_t total, BNFSFile* f) {
  size_t done = 0;
  if (f->pushback != -1 && total > 0) {
    dst[done++] = static_cast<uint8_t>(f->pushback);
    f->pushback = -1;
  }
  uint64_t left = f->position < f->size ? f->size - f->position : 0;
  uint64_t want = total - done;
  uint64_t n = want < left ? want : left;
  if (n > 0) bn_memcpy(dst + done, f->data + f->position, static_cast<size_t>(n));
  f->position += n;
  done += static_cast<size_t>(n);
  if (done < total) {
    f->eof = 1;
    return done / size;
  }
  return total / size;
}

// base + offset as a position ftell can give back: 0 to LONG_MAX, else false.
bool seek_target(uint64_t base, long offset, uint64_t* target) {
  if (offset >= 0) {
    uint64_t off = static_cast<uint64_t>(offset);
    if (base > static_cast<uint64_t>(LONG_MAX) - off) return false;
    *target = base + off;
    return true;
  }
  uint64_t back = 0 - static_cast<uint64_t>(offset);
  if (back > base) return false;
  *target = base - back;
  return *target <= static_cast<uint64_t>(LONG_MAX);
}

}  // namespace

extern "C" BNFSFile* bnfs_fopen(const char* path, const char* mode) {
  if (path == nullptr || mode == nullptr) {
    bn_errno = BN_EINVAL;
    return nullptr;
  }
  // A longer name would be stored cut at write-back, under a name the caller never gave.
  if (bn_strnlen(path, BNFS_NAME_MAX + 1) > BNFS_NAME_MAX) {
    bn_errno = BN_EINVAL;
    return nullptr;
  }
  FileKind kind = kind_of_name(path);
  BNFSFile* f = new_stream(kind, path);
  if (f == nullptr) {
    bn_errno = BN_ENOMEM;
    return nullptr;
  }
  if (kind != FileKind::Regular) {  // the mode of a console stream is not looked at
    f->readable = kind == FileKind::Stdin;
    f->writable = kind != FileKind::Stdin;
    return f;
  }
  f->readable = has_char(mode, 'r') || has_char(mode, '+') || has_char(mode, 'a');
  f->writable = has_char(mode, 'w') || has_char(mode, 'a') || has_char(mode, '+');
  f->append = has_char(mode, 'a');

  HostFileInfo info = {};
  if (bn_host_file_lookup(path, &info) != 0) {
    // "w" empties an existing file, as C's fopen truncates it: the empty content is stored at
    // the first flush or close, written to or not. A missing file stays unknown to the host
    // until something is written.
    if (has_char(mode, 'w')) f->dirty = 1;
    if (!has_char(mode, 'w') && info.size != 0) {
      const uint8_t* bytes = static_cast<const uint8_t*>(bn_host_pointer(info.address));
      if (f->writable) {
        if (!grow(f, info.size)) {
          release_stream(f);
          bn_errno = BN_ENOMEM;
          return nullptr;
        }
        bn_memcpy(f->buffer, bytes, info.size);
      } else {
        f->data = bytes;  // read in place: the host keeps the bytes while the file is open
      }
      f->size = info.size;
    }
  } else if (!f->writable) {
    release_stream(f);
    bn_errno = BN_ENOENT;
    return nullptr;
  }
  if (f->append) f->position = f->size;
  return f;
}

extern "C" BNFSFile* bnfs_freopen(const char* path, const char* mode, BNFSFile* stream) {
  if (stream != nullptr) bnfs_fclose(stream);
  return bnfs_fopen(path, mode);
}

extern "C" int bnfs_fclose(BNFSFile* stream) {
  if (stream == nullptr) return 0;
  if (stream->temporary) {
    // Its content is not wanted after close: a copy an earlier flush stored goes too, unless
    // a stream reading it cannot be given its own copy.
    const bool kept = bnfs_keep_readers(stream->name);
    if (kept) bn_host_file_remove(stream->name);
    release_stream(stream);
    return kept ? 0 : -1;
  }
  bool stored = write_back(stream);
  release_stream(stream);
  return stored ? 0 : -1;
}

extern "C" int bnfs_fflush(BNFSFile* stream) {
  if (stream == nullptr) return 0;
  return write_back(stream) ? 0 : -1;
}

extern "C" int bnfs_getc(BNFSFile* stream) {
  if (stream == nullptr || !stream->readable) return -1;
  if (stream->pushback != -1) {
    int c = stream->pushback;
    stream->pushback = -1;
    return c;
  }
  if (stream->kind == FileKind::Stdin) {
    if (stream->line_position >= stream->line_length && !refill_line(stream)) {
      stream->eof = 1;
      return -1;
    }
    return static_cast<uint8_t>(stream->line[stream->line_position++]);
  }
  if (stream->kind != FileKind::Regular || stream->position >= stream->size) {
    stream->eof = 1;
    return -1;
  }
  return stream->data[stream->position++];
}

extern "C" int bnfs_ungetc(int c, BNFSFile* stream) {
  if (stream == nullptr || c == -1) return -1;
  stream->pushback = c & 0xFF;
  stream->eof = 0;
  return stream->pushback;
}

extern "C" size_t bnfs_fread(void* dst, size_t size, size_t count, BNFSFile* stream) {
  if (dst == nullptr || size == 0 || count == 0 || stream == nullptr || !stream->readable) return 0;
  size_t total = 0;
  if (!mul_fits(size, count, &total)) {
    bn_errno = BN_EINVAL;
    stream->error = 1;
    return 0;
  }
  uint8_t* out = static_cast<uint8_t*>(dst);
  if (stream->kind == FileKind::Regular) return read_block(out, size, total, stream);
  return read_bytewise(out, size, total, stream);
}

extern "C" size_t bnfs_fwrite(const void* src, size_t size, size_t count, BNFSFile* stream) {
  if (src == nullptr || size == 0 || count == 0 || stream == nullptr || !stream->writable) return 0;
  size_t n = 0;
  if (stream->append && stream->kind == FileKind::Regular) stream->position = stream->size;
  if (!mul_fits(size, count, &n) || stream->position > UINT64_MAX - n) {
    bn_errno = BN_EINVAL;
    stream->error = 1;
    return 0;
  }
  if (stream->kind != FileKind::Regular) {
    bn_lua_write(static_cast<const char*>(src), n);
    stream->position += n;
    return count;
  }
  uint64_t end = stream->position + n;
  if (!grow(stream, end)) {
    bn_errno = BN_ENOMEM;
    stream->error = 1;
    return 0;
  }
  if (stream->position > stream->size) {
    bn_memset(stream->buffer + stream->size, 0, static_cast<size_t>(stream->position - stream->size));
  }
  bn_memcpy(stream->buffer + stream->position, src, n);
  stream->position = end;
  if (end > stream->size) stream->size = end;
  stream->dirty = 1;
  stream->eof = 0;
  return count;
}

extern "C" size_t bnfs_fwrite_owned(void* block, size_t size, BNFSFile* stream) {
  BNFSFile* f = stream;
  const bool takes = block != nullptr && f != nullptr && f->kind == FileKind::Regular && f->writable &&
                     f->buffer == nullptr && f->position == 0 && f->size == 0 && size >= kFirstCapacity;
  if (!takes) {
    const size_t written = bnfs_fwrite(block, 1, size, stream);
    bn_free(block);
    return written;
  }
  f->buffer = static_cast<uint8_t*>(block);
  f->data = f->buffer;
  f->capacity = size;
  f->size = size;
  f->position = size;
  f->dirty = 1;
  f->eof = 0;
  return size;
}

extern "C" int bnfs_fseek(BNFSFile* stream, long offset, int whence) {
  if (stream == nullptr) {
    bn_errno = BN_EINVAL;
    return -1;
  }
  uint64_t base = 0;
  bool known = true;
  if (whence == BNFS_SEEK_CUR) {
    base = stream->position;
  } else if (whence == BNFS_SEEK_END) {
    base = stream->size;
  } else if (whence != BNFS_SEEK_SET) {
    known = false;
  }
  uint64_t target = 0;
  if (stream->kind != FileKind::Regular || !known || !seek_target(base, offset, &target)) {
    bn_errno = BN_EINVAL;
    stream->error = 1;
    return -1;
  }
  stream->position = target;
  stream->eof = target >= stream->size;
  stream->pushback = -1;
  return 0;
}

extern "C" long bnfs_ftell(BNFSFile* stream) {
  if (stream == nullptr || stream->position > static_cast<uint64_t>(LONG_MAX)) {
    bn_errno = BN_EINVAL;
    return -1;
  }
  return static_cast<long>(stream->position);
}

extern "C" int bnfs_feof(BNFSFile* stream) { return stream != nullptr ? stream->eof : 0; }

extern "C" int bnfs_ferror(BNFSFile* stream) { return stream != nullptr ? stream->error : 0; }

extern "C" void bnfs_clearerr(BNFSFile* stream) {
  if (stream == nullptr) return;
  // The pushed-back byte stays: a reader that pushed one back and then clears the flags (as
  // Lua's number reader does) still reads it next.
  stream->error = 0;
  stream->eof = 0;
}
