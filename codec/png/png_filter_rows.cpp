// The forms of the PNG writer's per-row steps: the three filter costs, and the chosen row's
// filtered bytes written out with Adler-32 taken over them in the same loop. One body
// (png_filter_body.h) per instruction set, beside the plain per-byte forms.
#include "codec/deflate/adler32_kernel.h"
#include "codec/deflate/checksum.h"
#include "codec/png/png_writer.h"
#include "crt/string.h"

namespace bn {
namespace png {
namespace {

using namespace simd;

inline uint32_t byte_cost(uint8_t v) { return v < 128 ? v : 256u - v; }

namespace sse2 {
typedef u8x16 V;
typedef i64x2 Sums;
namespace adler_form = adler::sse2;
BN_INLINE Sums sad(V x, V y) { return (Sums)__builtin_ia32_psadbw128((c8x16)x, (c8x16)y); }
#define BN_FORM_TARGET
#include "codec/png/png_filter_body.h"
#undef BN_FORM_TARGET
}  // namespace sse2

namespace avx2 {
typedef u8x32 V;
typedef i64x4 Sums;
namespace adler_form = adler::avx2;
BN_TARGET_AVX2 BN_INLINE Sums sad(V x, V y) { return (Sums)__builtin_ia32_psadbw256((c8x32)x, (c8x32)y); }
#define BN_FORM_TARGET BN_TARGET_AVX2
#include "codec/png/png_filter_body.h"
#undef BN_FORM_TARGET
}  // namespace avx2

Choice<RowCostsFn> gRowCostsChoice;

}  // namespace

BN_PLAIN_FORM RowCosts row_costs_bytewise(const uint8_t* cur, const uint8_t* prev, size_t len) {
  RowCosts c = {0, 0, 0};
  for (size_t i = 0; i < len; i++) {
    uint8_t left = i >= 4 ? cur[i - 4] : 0;
    c.none += byte_cost(cur[i]);
    c.sub += byte_cost(static_cast<uint8_t>(cur[i] - left));
    if (prev != nullptr) c.up += byte_cost(static_cast<uint8_t>(cur[i] - prev[i]));
  }
  return c;
}

BN_PLAIN_FORM uint32_t filter_row_bytewise(RowFilter filter, const uint8_t* cur, const uint8_t* prev, size_t from, size_t to,
                             uint8_t* dst, uint32_t adler) {
  for (size_t i = from; i < to; i++) {
    uint8_t predictor = 0;
    if (filter == kFilterSub && i >= 4) predictor = cur[i - 4];
    if (filter == kFilterUp) predictor = prev[i];
    dst[i - from] = static_cast<uint8_t>(cur[i] - predictor);
  }
  return adler32_update_bytewise(adler, dst, to - from);
}

const Variant<RowCostsFn> kRowCostsVariants[kRowCostsVariantCount] = {
    {"avx2", kCpuAvx2, avx2::row_costs_form},
    {"sse2", 0, sse2::row_costs_form},
};

const Variant<FilterRowFn> kFilterRowVariants[kFilterRowVariantCount] = {
    {"avx2", kCpuAvx2, avx2::filter_row_form},
    {"sse2", 0, sse2::filter_row_form},
};

RowCosts row_costs(const uint8_t* cur, const uint8_t* prev, size_t len) {
  return choose(gRowCostsChoice, kRowCostsVariants)(cur, prev, len);
}

}  // namespace png
}  // namespace bn
