// The printf family on the file layer: output goes through a small buffer on the stack to
// bnfs_fwrite, one piece at a time, so a result of any length needs no allocation.
#include <stdint.h>

#include "crt/format.h"
#include "crt/stdio/format_sink.h"
#include "runtime/bnfs.h"

namespace {

constexpr size_t kPiece = 256;

bool write_piece(bn::fmt::Sink* sink) {
  size_t n = sink->pos;
  sink->pos = 0;
  return bnfs_fwrite(sink->buf, 1, n, static_cast<BNFSFile*>(sink->target)) == n;
}

int format_to_file(BNFSFile* stream, const char* format, va_list args) {
  if (stream == nullptr) return -1;
  char piece[kPiece];
  bn::fmt::Sink sink = bn::fmt::Sink::make(piece, sizeof piece, write_piece, stream);
  va_list copy;
  va_copy(copy, args);
  int n = bn::fmt::format(sink, format, &copy);
  va_end(copy);
  if (sink.pos > 0 && !write_piece(&sink)) n = -1;
  return sink.failed ? -1 : n;
}

}  // namespace

extern "C" int bn_vfprintf(BNFSFile* stream, const char* format, va_list args) {
  return format_to_file(stream, format, args);
}

extern "C" int bn_fprintf(BNFSFile* stream, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int n = format_to_file(stream, format, args);
  va_end(args);
  return n;
}

extern "C" int bn_vprintf(const char* format, va_list args) { return format_to_file(bn_stdout, format, args); }

extern "C" int bn_printf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  int n = format_to_file(bn_stdout, format, args);
  va_end(args);
  return n;
}
