// One form of the Adler-32 body (see adler32_kernel.h). No include guard: adler32_kernel.h
// includes it once per form, inside the form's namespace, with L, V and BN_FORM_TARGET defined.
#include "codec/cpu/simd_form.h"
//
// The checksum over len bytes of a source: source.vec(i) gives the register of bytes i to
// i + width - 1, source.byte(i) byte i (for the last bytes, fewer than a step).
template <typename Source>
BN_FORM_TARGET BN_INLINE uint32_t update(uint32_t adler, size_t len, Source& source) {
  constexpr size_t kStep = L::kRegs * L::kWidth;
  uint64_t a = adler & 0xFFFF, b = adler >> 16;
  size_t i = 0;
  // Loads that straddle two cache lines cost twice: a long run first takes the bytes up to the
  // source's alignment one at a time (a and b stay below 2^32 over fewer than 64 of them).
  if (len >= 4 * kStep) {
    for (const size_t head = source.bytes_to_alignment(L::kWidth); i < head; i++) {
      a += source.byte(i);
      b += a;
    }
  }
  while (len - i >= kStep) {
    const size_t left = (len - i) / kStep;
    const size_t steps = left < L::kStepsPerChunk ? left : L::kStepsPerChunk;
    typename L::Sums sums;
    for (size_t s = 0; s < steps;) {
      const size_t n = steps - s < L::kStepsPerFlush ? steps - s : L::kStepsPerFlush;
      for (size_t k = 0; k < n; k++, i += kStep) {
        V v[L::kRegs];
        for (size_t r = 0; r < L::kRegs; r++) v[r] = source.vec(i + r * L::kWidth);
        sums.add(v);
      }
      sums.flush();  // the 16-bit sums into the 32-bit ones before they could overflow
      s += n;
    }
    b += steps * kStep * a + sums.weighted();
    a += sums.bytes();
    a %= kBase;
    b %= kBase;
  }
  // Fewer than a step left: a and b are reduced, so they stay far from 2^32 here. Whole
  // registers first, where the policy can weight one on its own, then the bytes.
  if (L::kSingles) {
    for (; len - i >= L::kWidth; i += L::kWidth) L::single(source.vec(i), a, b);
  }
  for (; i < len; i++) {
    a += source.byte(i);
    b += a;
  }
  a %= kBase;
  b %= kBase;
  return static_cast<uint32_t>((b << 16) | a);
}

// The plain source: bytes read from memory.
struct Bytes {
  const uint8_t* p;
  BN_FORM_TARGET BN_INLINE V vec(size_t i) const { return load_v(p + i); }
  BN_INLINE uint8_t byte(size_t i) const { return p[i]; }
  BN_INLINE size_t bytes_to_alignment(size_t width) const { return (0 - reinterpret_cast<uintptr_t>(p)) & (width - 1); }
};
