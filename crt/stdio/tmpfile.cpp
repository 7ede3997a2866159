// Temporary files: store names of the form "__bnfs_tmpN" that no file has now.
#include <stdint.h>

#include "crt/stdio.h"
#include "crt/string.h"
#include "runtime/bnfs_file.h"
#include "runtime/host.h"

namespace {

uint32_t gNextNumber = 0;
const int kAttempts = 1000;  // names tried before giving up, each one host lookup

void name_for(uint32_t number, char* out) {
  static const char kPrefix[] = "__bnfs_tmp";
  bn_memcpy(out, kPrefix, sizeof kPrefix - 1);
  char digits[10];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + number % 10);
    number /= 10;
  } while (number != 0);
  char* p = out + sizeof kPrefix - 1;
  while (n > 0) *p++ = digits[--n];
  *p = 0;
}

bool name_is_free(const char* name) {
  HostFileInfo info = {};
  return bn_host_file_lookup(name, &info) == 0;
}

}  // namespace

extern "C" char* bn_tmpnam(char* s) {
  static char shared[BN_L_TMPNAM];
  char* out = s != nullptr ? s : shared;
  for (int i = 0; i < kAttempts; i++) {
    name_for(gNextNumber++, out);
    if (name_is_free(out)) return out;
  }
  return nullptr;
}

extern "C" BNFSFile* bn_tmpfile(void) {
  char name[BN_L_TMPNAM];
  if (bn_tmpnam(name) == nullptr) return nullptr;
  BNFSFile* f = bnfs_fopen(name, "w+");
  if (f != nullptr) f->temporary = 1;
  return f;
}
