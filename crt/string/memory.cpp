// The memory functions: each calls the form of crt/string/forms.h that this processor runs.
#include "crt/string.h"

#include "crt/string/forms.h"

using namespace bn::str;
using bn::png::FirstCall;

// Each a pointer to its form, chosen on the first call (see FirstCall in codec/cpu/cpu.h).
namespace {
CopyFn gMove = FirstCall<CopyFn>::resolve<gMove, kMoveForms>;
FillFn gFill = FirstCall<FillFn>::resolve<gFill, kFillForms>;
MemcmpFn gMemcmp = FirstCall<MemcmpFn>::resolve<gMemcmp, kMemcmpForms>;
MemchrFn gMemchr = FirstCall<MemchrFn>::resolve<gMemchr, kMemchrForms>;
MemchrFn gMemrchr = FirstCall<MemchrFn>::resolve<gMemrchr, kMemrchrForms>;
}  // namespace

// The library's own copy and fill, behind bn_memcpy, bn_memmove and bn_memset on the boot
// host. (Their first call chooses a form through the CPU probe, which copies nothing itself: a
// copy there would come back here before the choice is made.) The hosted build hands those
// three to the C library instead, which the sanitizers can see into (they cannot see into the
// forms' `rep movsb`); these names stay callable there for the tests and benchmarks.
extern "C" void* bn_copy_forward(void* dst, const void* src, size_t n) { return gMove(dst, src, n); }
extern "C" void* bn_move_bytes(void* dst, const void* src, size_t n) { return gMove(dst, src, n); }
extern "C" void* bn_fill_bytes(void* dst, int value, size_t n) { return gFill(dst, value, n); }

extern "C" void* bn_memcpy(void* dst, const void* src, size_t n) {
#ifdef BN_FREESTANDING
  return gMove(dst, src, n);
#else
  return __builtin_memcpy(dst, src, n);
#endif
}

extern "C" void* bn_memmove(void* dst, const void* src, size_t n) {
#ifdef BN_FREESTANDING
  return gMove(dst, src, n);
#else
  return __builtin_memmove(dst, src, n);
#endif
}

extern "C" void* bn_memset(void* dst, int value, size_t n) {
#ifdef BN_FREESTANDING
  return gFill(dst, value, n);
#else
  return __builtin_memset(dst, value, n);
#endif
}

extern "C" int bn_memcmp(const void* a, const void* b, size_t n) { return gMemcmp(a, b, n); }
extern "C" void* bn_memchr(const void* s, int c, size_t n) { return gMemchr(s, c, n); }
extern "C" void* bn_memrchr(const void* s, int c, size_t n) { return gMemrchr(s, c, n); }
