// The stream calls of C that the file layer has no need of itself.
#include "crt/errno.h"
#include "crt/stdio.h"
#include "crt/string.h"

extern "C" int bn_setvbuf(BNFSFile* stream, char*, int mode, size_t) {
  if (stream == nullptr || mode < BN_IOFBF || mode > BN_IONBF) return -1;
  return 0;
}

extern "C" void bn_setbuf(BNFSFile*, char*) {}

extern "C" void bn_rewind(BNFSFile* stream) {
  bnfs_fseek(stream, 0, BNFS_SEEK_SET);
  bnfs_clearerr(stream);
}

extern "C" void bn_perror(const char* s) {
  const char* text = bn_strerror(bn_errno);  // read before any write can change bn_errno
  if (s != nullptr && s[0] != 0) {
    bn_fputs(s, bn_stderr);
    bn_fputs(": ", bn_stderr);
  }
  bn_fputs(text, bn_stderr);
  bn_fputc('\n', bn_stderr);
}
