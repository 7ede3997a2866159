// The string functions: each calls the form of crt/string/forms.h that this processor runs.
#include "crt/string.h"

#include "crt/string/forms.h"

using namespace bn::str;
using bn::png::Choice;
using bn::png::choose;

namespace {
Choice<StrlenFn> gStrlen;
Choice<StrnlenFn> gStrnlen;
Choice<StrchrFn> gStrchr;
Choice<StrchrFn> gStrrchr;
Choice<StrcmpFn> gStrcmp;
Choice<StrncmpFn> gStrncmp;
Choice<StrcpyFn> gStrcpy;
Choice<StrcpyFn> gStpcpy;
Choice<StrncpyFn> gStrncpy;
}  // namespace

extern "C" size_t bn_strlen(const char* s) { return choose(gStrlen, kStrlenForms)(s); }
extern "C" size_t bn_strnlen(const char* s, size_t max) { return choose(gStrnlen, kStrnlenForms)(s, max); }
extern "C" int bn_strcmp(const char* a, const char* b) { return choose(gStrcmp, kStrcmpForms)(a, b); }
extern "C" int bn_strncmp(const char* a, const char* b, size_t n) { return choose(gStrncmp, kStrncmpForms)(a, b, n); }
extern "C" char* bn_strchr(const char* s, int c) { return choose(gStrchr, kStrchrForms)(s, c); }
extern "C" char* bn_strrchr(const char* s, int c) { return choose(gStrrchr, kStrrchrForms)(s, c); }

extern "C" char* bn_strcpy(char* dst, const char* src) { return choose(gStrcpy, kStrcpyForms)(dst, src); }
extern "C" char* bn_stpcpy(char* dst, const char* src) { return choose(gStpcpy, kStpcpyForms)(dst, src); }

// Like C's strncpy: pads with zeros and leaves dst unterminated when src fills it.
extern "C" char* bn_strncpy(char* dst, const char* src, size_t n) { return choose(gStrncpy, kStrncpyForms)(dst, src, n); }

extern "C" char* bn_strcat(char* dst, const char* src) {
  bn_strcpy(dst + bn_strlen(dst), src);
  return dst;
}

extern "C" char* bn_strncat(char* dst, const char* src, size_t n) {
  char* end = dst + bn_strlen(dst);
  size_t length = bn_strnlen(src, n);
  bn_memcpy(end, src, length);
  end[length] = 0;
  return dst;
}
