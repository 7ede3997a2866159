// What a file's bytes can back. A header may claim any size; before a reader sizes anything by
// such a claim it checks that the bytes present can fill it: the data itself, or what it can
// decompress to. These are the limits those checks use, named once.
#pragma once
#include <stdint.h>

namespace bn {

// Deflate turns one input byte into at most 1032 output bytes: the densest code is a match of
// 258 bytes at distance 1 written in two bits (one-bit length and distance codes).
const uint64_t kDeflateMaxExpansion = 1032;

// What any file may cost, in memory and in decoded bytes, without the data to show for it: a
// small file is never refused for asking this much.
const uint64_t kUnprovenBytes = static_cast<uint64_t>(64) << 20;

// Bytes of an RGBA8 pixel. No format read here makes more than one pixel of a decoded byte
// (PNG and XCF samples are 8 or 16 bits), nor more than kDeflateMaxExpansion pixels of a file
// byte (XCF RLE at most 1024, TGA RLE 64, 1-bit BMP 8).
const uint64_t kRgbaBytesPerPixel = 4;

inline uint64_t saturating_mul(uint64_t a, uint64_t b) {
  if (a != 0 && b > ~static_cast<uint64_t>(0) / a) return ~static_cast<uint64_t>(0);
  return a * b;
}

inline uint64_t saturating_add(uint64_t a, uint64_t b) {
  return b > ~static_cast<uint64_t>(0) - a ? ~static_cast<uint64_t>(0) : a + b;
}

// The most a deflate stream of `compressed` bytes can inflate to.
inline uint64_t deflate_max_output(uint64_t compressed) { return saturating_mul(compressed, kDeflateMaxExpansion); }

// The largest RGBA8 picture, in bytes, that a file of `size` bytes can fill with its own data,
// plus what any file may cost.
inline uint64_t rgba_bytes_backed(uint64_t size) {
  return saturating_add(kUnprovenBytes, saturating_mul(deflate_max_output(size), kRgbaBytesPerPixel));
}

}  // namespace bn
