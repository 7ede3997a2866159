#include "crt/string.h"

// The error codes of the file layer and their texts.
extern "C" const char* bn_strerror(int code) {
  switch (code) {
    case 0: return "ok";
    case 2: return "no such file";
    case 5: return "i/o error";
    case 9: return "bad file descriptor";
    case 12: return "out of memory";
    case 13: return "permission denied";
    case 17: return "file exists";
    case 22: return "invalid argument";
    default: return "error";
  }
}
