// The SSE2, AVX2 and AVX-512 forms of memmove (which memcpy is) and memset: one body
// (memory_body.h) per instruction set, and their tables. The `rep movsb` and `rep stosb`
// thresholds are where those instructions overtake each form's loop on this machine (AMD Zen 5).
#include "codec/cpu/simd.h"
#include "crt/string/forms.h"

namespace bn {
namespace str {
namespace {

using namespace simd;

// Thresholds, measured: with 16-byte vectors `rep movsb` and `rep stosb` win from 2 KiB; the
// 32- and 64-byte loops win while the data stays in the L1 cache (48 KiB) for copies and in the
// L2 (1 MiB) for fills.
namespace sse2 {
typedef u8x16 V;
constexpr size_t kCopyThreshold = 2048;
constexpr size_t kFillThreshold = 2048;
#define BN_FORM_TARGET
#include "crt/string/memory_body.h"
#undef BN_FORM_TARGET
}  // namespace sse2

namespace avx2 {
typedef u8x32 V;
constexpr size_t kCopyThreshold = 48 * 1024;
constexpr size_t kFillThreshold = 1024 * 1024;
#define BN_FORM_TARGET BN_TARGET_AVX2
#include "crt/string/memory_body.h"
#undef BN_FORM_TARGET
}  // namespace avx2

namespace avx512 {
typedef uint8_t V __attribute__((vector_size(64)));
typedef char c8x64 __attribute__((vector_size(64)));  // the byte type the ia32 builtins take
#if defined(__clang__)
typedef c8x64* StoreTo;
#else
typedef char* StoreTo;
#endif
constexpr size_t kCopyThreshold = 48 * 1024;
constexpr size_t kFillThreshold = 1024 * 1024;
// memset below a vector: one store under a byte mask, whose bytes outside it are not written
// (nor fault). A masked store reaching into the next page is slow on some processors even so:
// the body takes the plain path there.
BN_TARGET_AVX512 BN_INLINE void fill_first(void* p, V v, size_t n) {  // n < 64
  __builtin_ia32_storedquqi512_mask((StoreTo)p, (c8x64)v, (uint64_t{1} << n) - 1);
}
#define BN_FORM_MASKED_SHORT 1
#define BN_FORM_TARGET BN_TARGET_AVX512
#include "crt/string/memory_body.h"
#undef BN_FORM_TARGET
#undef BN_FORM_MASKED_SHORT
}  // namespace avx512

}  // namespace

const Variant<CopyFn> kMoveForms[kMemoryFormCount] = {
    {"avx512", png::kCpuAvx512, avx512::move_form}, {"avx2", png::kCpuAvx2, avx2::move_form}, {"sse2", 0, sse2::move_form}};
const Variant<FillFn> kFillForms[kMemoryFormCount] = {
    {"avx512", png::kCpuAvx512, avx512::fill_form}, {"avx2", png::kCpuAvx2, avx2::fill_form}, {"sse2", 0, sse2::fill_form}};

}  // namespace str
}  // namespace bn
