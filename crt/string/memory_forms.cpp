// The SSE2 and AVX2 forms of memmove (which memcpy is) and memset: one body (memory_body.h)
// per instruction set, and their tables.
#include "codec/cpu/simd.h"
#include "crt/string/forms.h"

namespace bn {
namespace str {
namespace {

using namespace simd;

namespace sse2 {
typedef u8x16 V;
constexpr size_t kStringThreshold = 2048;
#define BN_FORM_TARGET
#include "crt/string/memory_body.h"
#undef BN_FORM_TARGET
}  // namespace sse2

namespace avx2 {
typedef u8x32 V;
constexpr size_t kStringThreshold = 4096;
#define BN_FORM_TARGET BN_TARGET_AVX2
#include "crt/string/memory_body.h"
#undef BN_FORM_TARGET
}  // namespace avx2

}  // namespace

const Variant<CopyFn> kMoveForms[kFormCount] = {{"avx2", png::kCpuAvx2, avx2::move_form}, {"sse2", 0, sse2::move_form}};
const Variant<FillFn> kFillForms[kFormCount] = {{"avx2", png::kCpuAvx2, avx2::fill_form}, {"sse2", 0, sse2::fill_form}};

}  // namespace str
}  // namespace bn
