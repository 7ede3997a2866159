// Match copies of the block decoder, by distance class. Each load reads only bytes already
// final, and every copy may write up to 63 bytes past its end (inflate::kSlack covers that).
#pragma once
#include <stddef.h>
#include <stdint.h>

namespace bn {
namespace png {
namespace inflate {

typedef uint8_t Bytes16 __attribute__((vector_size(16)));

inline Bytes16 load16(const uint8_t* p) {
  Bytes16 v;
  __builtin_memcpy(&v, p, 16);
  return v;
}
inline void store16(uint8_t* p, Bytes16 v) { __builtin_memcpy(p, &v, 16); }

// Distance >= 16: a 16-byte load lies wholly before its store.
inline void copy_far(uint8_t* dst, const uint8_t* src, const uint8_t* end) {
  store16(dst, load16(src));
  store16(dst + 16, load16(src + 16));
  store16(dst + 32, load16(src + 32));
  dst += 48;
  src += 48;
  while (dst < end) {
    store16(dst, load16(src));
    store16(dst + 16, load16(src + 16));
    dst += 32;
    src += 32;
  }
}

// Distance >= 8: an 8-byte load lies wholly before its store.
inline void copy_near(uint8_t* dst, const uint8_t* src, const uint8_t* end) {
  do {
    uint64_t v;
    __builtin_memcpy(&v, src, 8);
    __builtin_memcpy(dst, &v, 8);
    __builtin_memcpy(&v, src + 8, 8);
    __builtin_memcpy(dst + 8, &v, 8);
    dst += 16;
    src += 16;
  } while (dst < end);
}

// A pattern whose period divides 16 (distances 1, 2, 4 and 8), repeated in 16-byte stores, 64
// bytes a step once the run is long: runs of one byte or one pixel are what flat pictures are
// made of.
typedef uint64_t Words2 __attribute__((vector_size(16)));

inline void fill_pattern(uint8_t* dst, uint64_t word, const uint8_t* end) {
  // Built in a register: two 8-byte stores read back as one 16-byte load would stall.
  const Words2 words = {word, word};
  const Bytes16 v = reinterpret_cast<const Bytes16&>(words);
  store16(dst, v);
  store16(dst + 16, v);
  dst += 32;
  while (dst < end) {
    store16(dst, v);
    store16(dst + 16, v);
    store16(dst + 32, v);
    store16(dst + 48, v);
    dst += 64;
  }
}

// Copies length bytes from distance back; the source may overlap what is being written.
__attribute__((always_inline)) inline void copy_match(uint8_t* dst, uint32_t distance, uint32_t length) {
  uint8_t* const end = dst + length;
  if (distance >= 16) {
    copy_far(dst, dst - distance, end);
    return;
  }
  if ((distance & (distance - 1)) == 0) {
    // 1, 2, 4 or 8: the pattern spread over a word by a multiply.
    uint64_t word;
    if (distance == 1) {
      word = 0x0101010101010101ull * dst[-1];
    } else if (distance == 2) {
      uint16_t p;
      __builtin_memcpy(&p, dst - 2, 2);
      word = 0x0001000100010001ull * p;
    } else if (distance == 4) {
      uint32_t p;
      __builtin_memcpy(&p, dst - 4, 4);
      word = 0x0000000100000001ull * p;
    } else {
      __builtin_memcpy(&word, dst - 8, 8);
    }
    fill_pattern(dst, word, end);
    return;
  }
  if (distance >= 8) {
    copy_near(dst, dst - distance, end);
    return;
  }
  // Distances 3, 5, 6 and 7: steps of distance bytes, each making distance more bytes final,
  // until the copy is as long as the smallest multiple of distance of at least 8. The pattern
  // repeats with that period, so from there on copies from one period back read only final
  // bytes.
  static const uint8_t kPeriod[8] = {0, 0, 0, 9, 0, 10, 12, 14};
  const uint32_t period = kPeriod[distance];
  const uint8_t* src = dst - distance;
  uint8_t* const first = length < period ? end : dst + period;
  do {
    uint64_t v;
    __builtin_memcpy(&v, src, 8);
    __builtin_memcpy(dst, &v, 8);
    dst += distance;
    src += distance;
  } while (dst < first);
  if (dst >= end) return;
  // Once twice the period is final, 16-byte copies from two periods back read only final bytes.
  uint8_t* const start = end - length;
  uint8_t* const twice = start + 2 * period;
  if (end <= twice) {
    copy_near(dst, dst - period, end);
    return;
  }
  copy_near(dst, dst - period, twice);
  dst = start + 2 * period;
  copy_far(dst, dst - 2 * period, end);
}

}  // namespace inflate
}  // namespace png
}  // namespace bn
