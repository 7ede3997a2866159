// Bytes and lines on the file layer's streams.
#include "crt/stdio.h"
#include "crt/string.h"

namespace {
const int kEof = -1;
}

extern "C" int bn_fputc(int c, BNFSFile* stream) {
  unsigned char byte = static_cast<unsigned char>(c);
  // The byte comes back as 0..255, so writing 0xff returns 255 and stays distinct from the -1 of a
  // failure.
  return bnfs_fwrite(&byte, 1, 1, stream) == 1 ? byte : kEof;
}

extern "C" int bn_fputs(const char* s, BNFSFile* stream) {
  size_t n = bn_strlen(s);
  if (stream == nullptr) return kEof;
  // An empty string succeeds without a write.
  if (n != 0 && bnfs_fwrite(s, 1, n, stream) != n) return kEof;
  return 0;
}

extern "C" int bn_puts(const char* s) {
  if (bn_fputs(s, bn_stdout) == kEof) return kEof;
  // If this fails, the text before it has already been written.
  return bn_fputc('\n', bn_stdout) == kEof ? kEof : 0;
}

extern "C" int bn_putchar(int c) { return bn_fputc(c, bn_stdout); }

extern "C" int bn_getchar(void) { return bnfs_getc(bn_stdin); }

extern "C" char* bn_fgets(char* s, int size, BNFSFile* stream) {
  if (s == nullptr || size <= 0 || stream == nullptr) return nullptr;
  int n = 0;
  // One byte is kept for the terminator: size 1 reads nothing and gives an empty string, even at
  // the end of the stream.
  while (n < size - 1) {
    int c = bnfs_getc(stream);
    if (c == kEof) {
      if (n == 0) return nullptr;  // the end before any byte: s is left as it was
      break;
    }
    s[n++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  s[n] = 0;
  return s;
}
