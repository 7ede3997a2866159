// The SSE2, AVX2 and AVX-512 forms of the string functions: one body (string_body.h) per instruction
// set, and their tables.
#include "codec/cpu/simd.h"
#include "crt/string/forms.h"

// The forms read whole vectors past a string's end, within its page (see forms.h).
#define BN_STRING_FORM_ATTRIBUTES __attribute__((no_sanitize("address")))

namespace bn {
namespace str {
namespace {

using namespace simd;

// Each form's masks: a bit for each byte, bit 0 the byte at the lowest address.
namespace sse2 {
typedef u8x16 V;
typedef uint32_t Mask;
BN_INLINE BN_STRING_FORM_ATTRIBUTES Mask movemask(V v) { return static_cast<Mask>(__builtin_ia32_pmovmskb128((c8x16)v)); }
BN_INLINE BN_STRING_FORM_ATTRIBUTES Mask zeros(V v) { return movemask((V)(v == V{})); }
BN_INLINE BN_STRING_FORM_ATTRIBUTES Mask matches(V v, V c) { return movemask((V)(v == c)); }
BN_INLINE BN_STRING_FORM_ATTRIBUTES bool any_match4(V a, V b, V d, V e, V c) {
  return movemask((V)((a == c) | (b == c)) | (V)((d == c) | (e == c))) != 0;
}
BN_INLINE BN_STRING_FORM_ATTRIBUTES Mask stop_bits(V a, V b) {
  const V e = (V)(a == b);
  return zeros(e < a ? e : a);
}
#define BN_FORM_TARGET
#include "crt/string/string_short.h"
#include "crt/string/string_body.h"
#undef BN_FORM_TARGET
}  // namespace sse2

namespace avx2 {
typedef u8x32 V;
typedef uint32_t Mask;
BN_TARGET_AVX2 BN_INLINE BN_STRING_FORM_ATTRIBUTES Mask movemask(V v) { return static_cast<Mask>(__builtin_ia32_pmovmskb256((c8x32)v)); }
BN_TARGET_AVX2 BN_INLINE BN_STRING_FORM_ATTRIBUTES Mask zeros(V v) { return movemask((V)(v == V{})); }
BN_TARGET_AVX2 BN_INLINE BN_STRING_FORM_ATTRIBUTES Mask matches(V v, V c) { return movemask((V)(v == c)); }
BN_TARGET_AVX2 BN_INLINE BN_STRING_FORM_ATTRIBUTES bool any_match4(V a, V b, V d, V e, V c) {
  return movemask((V)((a == c) | (b == c)) | (V)((d == c) | (e == c))) != 0;
}
BN_TARGET_AVX2 BN_INLINE BN_STRING_FORM_ATTRIBUTES Mask stop_bits(V a, V b) {
  const V e = (V)(a == b);
  return zeros(e < a ? e : a);
}
#define BN_FORM_TARGET BN_TARGET_AVX2
#include "crt/string/string_short.h"
#include "crt/string/string_body.h"
#undef BN_FORM_TARGET
}  // namespace avx2

// Compares straight into mask registers (a generic vector compare would make a vector of it
// and take the mask out again); fewer bytes than a vector move and compare under a byte mask,
// whose bytes outside it are neither read (no fault either) nor written.
namespace avx512 {
typedef uint8_t V __attribute__((vector_size(64)));
typedef char c8x64 __attribute__((vector_size(64)));  // the byte type the ia32 builtins take
typedef uint64_t Mask;
constexpr int kEqual = 0, kNotEqual = 4;  // the compare's predicates
#define BN_AVX512 BN_TARGET_AVX512 BN_INLINE BN_STRING_FORM_ATTRIBUTES
BN_AVX512 Mask matches(V v, V c) { return __builtin_ia32_cmpb512_mask((c8x64)v, (c8x64)c, kEqual, ~Mask{0}); }
BN_AVX512 Mask zeros(V v) { return matches(v, V{}); }
// Two compares side by side, each straight into a mask.
BN_AVX512 Mask stop_bits(V a, V b) { return __builtin_ia32_cmpb512_mask((c8x64)a, (c8x64)b, kNotEqual, ~Mask{0}) | zeros(a); }
BN_AVX512 bool any_match4(V a, V b, V d, V e, V c) {
  const V x = (a ^ c) < (b ^ c) ? a ^ c : b ^ c, y = (d ^ c) < (e ^ c) ? d ^ c : e ^ c;
  return zeros(x < y ? x : y) != 0;
}
// The masked moves' pointers: GCC's builtins take bytes, clang's vectors.
#if defined(__clang__)
typedef const c8x64* LoadFrom;
typedef c8x64* StoreTo;
#else
typedef const char* LoadFrom;
typedef char* StoreTo;
#endif
BN_AVX512 Mask first_bytes_mask(size_t n) { return (Mask{1} << n) - 1; }  // n < 64
BN_AVX512 V load_first(const void* p, size_t n) {
  return (V)__builtin_ia32_loaddquqi512_mask((LoadFrom)p, (c8x64)V{}, first_bytes_mask(n));
}
BN_AVX512 void store_first(void* p, V v, size_t n) { __builtin_ia32_storedquqi512_mask((StoreTo)p, (c8x64)v, first_bytes_mask(n)); }
BN_AVX512 void copy_short(char* dst, const char* src, size_t n) { store_first(dst, load_first(src, n), n); }
BN_AVX512 void zero_short(char* dst, size_t n) { store_first(dst, V{}, n); }
// The bytes past n load as zeros on both sides: equal.
BN_AVX512 size_t first_difference_short(const char* x, const char* y, size_t n) {
  const Mask m = ~matches(load_first(x, n), load_first(y, n));
  return m != 0 ? static_cast<size_t>(__builtin_ctzll(m)) : n;
}
#undef BN_AVX512
#define BN_FORM_TARGET BN_TARGET_AVX512
#include "crt/string/string_body.h"
#undef BN_FORM_TARGET
}  // namespace avx512

}  // namespace

#define BN_FORMS(name) {{"avx512", png::kCpuAvx512, avx512::name}, {"avx2", png::kCpuAvx2, avx2::name}, {"sse2", 0, sse2::name}}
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
const Variant<StrcpyFn> kStrcatForms[kFormCount] = BN_FORMS(strcat_form);
const Variant<StrncpyFn> kStrncpyForms[kFormCount] = BN_FORMS(strncpy_form);
#undef BN_FORMS

}  // namespace str
}  // namespace bn
