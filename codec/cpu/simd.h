// Vector types and helpers for the forms in codec/cpu/cpu.h's tables. The library includes no
// intrinsics header (they pull in hosted headers): kernels are written with the compilers'
// generic vector types, which the compiler lowers to the instructions of the function's
// target, and with __builtin_ia32_* only where no generic form exists. A kernel body is an
// always-inline template; each form is a small function with its target attribute that calls
// it, so one body gives the SSE2, SSSE3, SSE4.1 and AVX2 forms.
#pragma once
#include <stddef.h>
#include <stdint.h>

// 256-bit vectors pass through always-inline helpers that have no AVX target of their own; no
// such helper is ever called, so the calling convention GCC warns about is never used.
#pragma GCC diagnostic ignored "-Wpsabi"

#define BN_INLINE inline __attribute__((always_inline))
#define BN_TARGET_SSSE3 __attribute__((target("ssse3")))
#define BN_TARGET_SSE41 __attribute__((target("sse4.1")))
#define BN_TARGET_PCLMUL __attribute__((target("sse4.1,pclmul")))
#define BN_TARGET_AVX2 __attribute__((target("avx2")))
#define BN_TARGET_VPCLMUL __attribute__((target("avx2,pclmul,vpclmulqdq")))
#define BN_TARGET_AVX512 __attribute__((target("avx2,avx512f,avx512bw")))
#define BN_TARGET_BMI2 __attribute__((target("bmi,bmi2")))

namespace bn {
namespace simd {

typedef uint8_t u8x16 __attribute__((vector_size(16)));
typedef int8_t i8x16 __attribute__((vector_size(16)));
typedef char c8x16 __attribute__((vector_size(16)));  // the byte type the ia32 builtins take
typedef uint16_t u16x8 __attribute__((vector_size(16)));
typedef int16_t i16x8 __attribute__((vector_size(16)));
typedef uint32_t u32x4 __attribute__((vector_size(16)));
typedef int32_t i32x4 __attribute__((vector_size(16)));
// long long, not int64_t (long): the ia32 builtins take vectors of long long.
typedef long long i64x2 __attribute__((vector_size(16)));
typedef unsigned long long u64x2 __attribute__((vector_size(16)));
typedef float f32x4 __attribute__((vector_size(16)));

// 256-bit types: only inside functions whose target has AVX2 (or inlined into them).
typedef uint8_t u8x32 __attribute__((vector_size(32)));
typedef int8_t i8x32 __attribute__((vector_size(32)));
typedef char c8x32 __attribute__((vector_size(32)));
typedef uint16_t u16x16 __attribute__((vector_size(32)));
typedef int16_t i16x16 __attribute__((vector_size(32)));
typedef uint32_t u32x8 __attribute__((vector_size(32)));
typedef unsigned long long u64x4 __attribute__((vector_size(32)));
typedef int32_t i32x8 __attribute__((vector_size(32)));
typedef long long i64x4 __attribute__((vector_size(32)));
typedef float f32x8 __attribute__((vector_size(32)));

// Unaligned loads and stores of any vector (or scalar) type.
template <typename V>
BN_INLINE V load(const void* p) {
  V v;
  __builtin_memcpy(&v, p, sizeof v);
  return v;
}
template <typename V>
BN_INLINE void store(void* p, const V& v) {
  __builtin_memcpy(p, &v, sizeof v);
}

// Every lane x (constants fold; a vector-plus-scalar form is lowered lane by lane by GCC where
// the caller's target is not yet known).
template <typename V, typename T>
BN_INLINE V splat(T x) {
  V v;
  for (size_t i = 0; i < sizeof(V) / sizeof(v[0]); i++) v[i] = static_cast<decltype(v[0] + 0)>(x);
  return v;
}

// Reinterprets the bits of one vector as another type of the same size.
template <typename To, typename From>
BN_INLINE To as(From v) {
  static_assert(sizeof(To) == sizeof(From), "same size");
  To t;
  __builtin_memcpy(&t, &v, sizeof t);
  return t;
}

// Eight bytes widened to 16-bit lanes (movq, then an unpack or pmovzxbw).
BN_INLINE i16x8 widen8(const uint8_t* p) {
  const u8x16 v = as<u8x16>(i64x2{load<long long>(p), 0});
  return as<i16x8>(__builtin_shufflevector(v, u8x16{}, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23));
}

// The low four 16-bit lanes, each 0 to 255, stored as four bytes (packuswb).
BN_INLINE void store4_narrowed(uint8_t* p, i16x8 v) {
  const c8x16 packed = __builtin_ia32_packuswb128(v, v);
  __builtin_memcpy(p, &packed, 4);
}

// The low eight 16-bit lanes, each 0 to 255, stored as eight bytes.
BN_INLINE void store8_narrowed(uint8_t* p, i16x8 v) {
  const c8x16 packed = __builtin_ia32_packuswb128(v, v);
  __builtin_memcpy(p, &packed, 8);
}

BN_INLINE i16x8 abs16(i16x8 v) { return v < 0 ? -v : v; }

}  // namespace simd
}  // namespace bn
