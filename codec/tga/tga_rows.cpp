// The forms of the 32-bit true-colour conversion (blue, green, red, alpha to red, green, blue,
// alpha): the whole job of an uncompressed 32-bit picture, so it should run at the speed of
// memory. One generic-vector body per register width (codec/cpu/simd.h); swap_red_blue32
// (codec/pixel_rows.h) is the plain form they are held to.
#include "codec/cpu/simd.h"
#include "codec/pixel_rows.h"
#include "codec/tga/tga_reader.h"

namespace bn {
namespace png {
namespace {

using namespace simd;

// Byte shuffles (pshufb; vpshufb works within 128-bit lanes, and the pattern repeats every 4
// bytes, so one mask serves both), or, in baseline x86-64, which has no byte shuffle, shifts and
// masks on 32-bit lanes. Two registers a step; the last register's worth is done again
// overlapping the one before (out overlaps no input, so recomputing pixels is harmless).
// count >= one register of pixels.
#define BN_SWAP4(o) o + 2, o + 1, o + 0, o + 3
#define BN_SWAP16(o) BN_SWAP4(o), BN_SWAP4(o + 4), BN_SWAP4(o + 8), BN_SWAP4(o + 12)

template <typename V>
BN_INLINE V swapped(V v) {
  if constexpr (sizeof(V) == 32) {
    return __builtin_shufflevector(v, v, BN_SWAP16(0), BN_SWAP16(16));
  } else if constexpr (sizeof(v[0]) == 1) {
    return __builtin_shufflevector(v, v, BN_SWAP16(0));
  } else {
    return (v & 0xFF00FF00u) | ((v >> 16) & 0xFFu) | ((v & 0xFFu) << 16);
  }
}

#undef BN_SWAP16
#undef BN_SWAP4

template <typename V>
BN_INLINE void swap_rows(const uint8_t* src, size_t count, uint8_t* out) {
  const size_t w = sizeof(V), bytes = 4 * count;
  size_t i = 0;
  for (; i + 2 * w <= bytes; i += 2 * w) {
    const V a = load<V>(src + i), b = load<V>(src + i + w);
    store(out + i, swapped(a));
    store(out + i + w, swapped(b));
  }
  if (i + w <= bytes) {
    store(out + i, swapped(load<V>(src + i)));
    i += w;
  }
  if (i < bytes) store(out + bytes - w, swapped(load<V>(src + bytes - w)));
}

void swap32_sse2(const uint8_t* src, size_t count, uint8_t* out) { swap_rows<u32x4>(src, count, out); }
BN_TARGET_SSSE3 void swap32_ssse3(const uint8_t* src, size_t count, uint8_t* out) { swap_rows<u8x16>(src, count, out); }
BN_TARGET_AVX2 void swap32_avx2(const uint8_t* src, size_t count, uint8_t* out) { swap_rows<u8x32>(src, count, out); }

Choice<Swap32RowFn> gSwap32Choice;

}  // namespace

const Variant<Swap32RowFn> kSwap32Variants[kSwap32VariantCount] = {
    {"avx2", kCpuAvx2, swap32_avx2},
    {"ssse3", kCpuSsse3, swap32_ssse3},
    {"sse2", 0, swap32_sse2},
};

void bgra32_to_rgba8(const uint8_t* src, size_t count, uint8_t* out) {
  // Fewer pixels than the widest form's register: the plain form (a short run-length packet).
  if (count < kSwap32MinPixels) {
    swap_red_blue32(src, count, out);
    return;
  }
  choose(gSwap32Choice, kSwap32Variants)(src, count, out);
}

}  // namespace png
}  // namespace bn
