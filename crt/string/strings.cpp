// The string functions: each calls the form of crt/string/forms.h that this processor runs.
#include "crt/string.h"

#include "crt/string/forms.h"

using namespace bn::str;
using bn::png::FirstCall;

// Each a pointer to its form, chosen on the first call (see FirstCall in codec/cpu/cpu.h).
namespace {
StrlenFn gStrlen = FirstCall<StrlenFn>::resolve<gStrlen, kStrlenForms>;
StrnlenFn gStrnlen = FirstCall<StrnlenFn>::resolve<gStrnlen, kStrnlenForms>;
StrchrFn gStrchr = FirstCall<StrchrFn>::resolve<gStrchr, kStrchrForms>;
StrchrFn gStrrchr = FirstCall<StrchrFn>::resolve<gStrrchr, kStrrchrForms>;
StrcmpFn gStrcmp = FirstCall<StrcmpFn>::resolve<gStrcmp, kStrcmpForms>;
StrncmpFn gStrncmp = FirstCall<StrncmpFn>::resolve<gStrncmp, kStrncmpForms>;
StrcpyFn gStrcpy = FirstCall<StrcpyFn>::resolve<gStrcpy, kStrcpyForms>;
StrcpyFn gStpcpy = FirstCall<StrcpyFn>::resolve<gStpcpy, kStpcpyForms>;
StrcpyFn gStrcat = FirstCall<StrcpyFn>::resolve<gStrcat, kStrcatForms>;
StrncpyFn gStrncpy = FirstCall<StrncpyFn>::resolve<gStrncpy, kStrncpyForms>;
}  // namespace

extern "C" size_t bn_strlen(const char* s) { return gStrlen(s); }
extern "C" size_t bn_strnlen(const char* s, size_t max) { return gStrnlen(s, max); }
extern "C" int bn_strcmp(const char* a, const char* b) { return gStrcmp(a, b); }
extern "C" int bn_strncmp(const char* a, const char* b, size_t n) { return gStrncmp(a, b, n); }
extern "C" char* bn_strchr(const char* s, int c) { return gStrchr(s, c); }
extern "C" char* bn_strrchr(const char* s, int c) { return gStrrchr(s, c); }

extern "C" char* bn_strcpy(char* dst, const char* src) { return gStrcpy(dst, src); }
extern "C" char* bn_stpcpy(char* dst, const char* src) { return gStpcpy(dst, src); }

// Like C's strncpy: pads with zeros and leaves dst unterminated when src fills it.
extern "C" char* bn_strncpy(char* dst, const char* src, size_t n) { return gStrncpy(dst, src, n); }

extern "C" char* bn_strcat(char* dst, const char* src) { return gStrcat(dst, src); }

extern "C" char* bn_strncat(char* dst, const char* src, size_t n) {
  char* end = dst + bn_strlen(dst);
  // At most n bytes of src are read, but up to n + 1 are written.
  size_t length = bn_strnlen(src, n);
  bn_memcpy(end, src, length);
  end[length] = 0;
  return dst;
}
