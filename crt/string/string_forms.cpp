// The SSE2 and AVX2 forms of the string functions: one body (string_body.h) per instruction
// set, and their tables.
#include "codec/cpu/simd.h"
#include "crt/string/forms.h"

// The forms read whole vectors past a string's end, within its page (see forms.h).
#define BN_STRING_FORM_ATTRIBUTES __attribute__((no_sanitize("address")))

namespace bn {
namespace str {
namespace {

using namespace simd;

namespace sse2 {
typedef u8x16 V;
BN_INLINE BN_STRING_FORM_ATTRIBUTES int movemask(V v) { return __builtin_ia32_pmovmskb128((c8x16)v); }
#define BN_FORM_TARGET
#include "crt/string/string_body.h"
#undef BN_FORM_TARGET
}  // namespace sse2

namespace avx2 {
typedef u8x32 V;
BN_TARGET_AVX2 BN_INLINE BN_STRING_FORM_ATTRIBUTES int movemask(V v) { return __builtin_ia32_pmovmskb256((c8x32)v); }
#define BN_FORM_TARGET BN_TARGET_AVX2
#include "crt/string/string_body.h"
#undef BN_FORM_TARGET
}  // namespace avx2

}  // namespace

#define BN_FORMS(name) {{"avx2", png::kCpuAvx2, avx2::name}, {"sse2", 0, sse2::name}}
const Variant<StrlenFn> kStrlenForms[kFormCount] = BN_FORMS(strlen_form);
const Variant<StrnlenFn> kStrnlenForms[kFormCount] = BN_FORMS(strnlen_form);
const Variant<StrchrFn> kStrchrForms[kFormCount] = BN_FORMS(strchr_form);
const Variant<StrchrFn> kStrrchrForms[kFormCount] = BN_FORMS(strrchr_form);
const Variant<MemchrFn> kMemchrForms[kFormCount] = BN_FORMS(memchr_form);
const Variant<MemchrFn> kMemrchrForms[kFormCount] = BN_FORMS(memrchr_form);
const Variant<MemcmpFn> kMemcmpForms[kFormCount] = BN_FORMS(memcmp_form);
const Variant<StrcmpFn> kStrcmpForms[kFormCount] = BN_FORMS(strcmp_form);
const Variant<StrncmpFn> kStrncmpForms[kFormCount] = BN_FORMS(strncmp_form);
const Variant<StrcpyFn> kStrcpyForms[kFormCount] = BN_FORMS(strcpy_form);
const Variant<StrcpyFn> kStpcpyForms[kFormCount] = BN_FORMS(stpcpy_form);
const Variant<StrncpyFn> kStrncpyForms[kFormCount] = BN_FORMS(strncpy_form);
#undef BN_FORMS

}  // namespace str
}  // namespace bn
