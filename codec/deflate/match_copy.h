// Match copies of the block decoder, by distance class. Each load reads only bytes already
// final, and every copy may write up to 63 bytes past its end (inflate::kSlack covers that).
//
// A load that takes bytes from a store not yet in the cache gets them only when it lies within
// that one store; otherwise it waits until the stores reach the cache, and holds up everything
// after it. So a copy whose distance is shorter than the bytes it writes does not read back
// what it has just written: it loads the distance's bytes once and writes them again from
// registers, a period at a time.
#pragma once
#include <stddef.h>
#include <stdint.h>

namespace bn {
namespace png {
namespace inflate {

typedef uint8_t Bytes16 __attribute__((vector_size(16)));
typedef uint64_t Words2 __attribute__((vector_size(16)));

inline Bytes16 load16(const uint8_t* p) {
  Bytes16 v;
  __builtin_memcpy(&v, p, 16);
  return v;
}
inline void store16(uint8_t* p, Bytes16 v) { __builtin_memcpy(p, &v, 16); }

// Built in a register: two 8-byte stores read back as one 16-byte load would wait.
inline Bytes16 from_words(uint64_t low, uint64_t high) {
  const Words2 words = {low, high};
  return reinterpret_cast<const Bytes16&>(words);
}

// Distance 16 to 47 from the registers a, b and c that hold its first period (their bytes past
// the distance were loaded before they were final), written a period at a time from dst on;
// each period's bytes past the distance are written over by the next. Out of line: it is rare,
// and inlined, its registers crowd the fast loop's literal path (3% more instructions there).
__attribute__((noinline)) inline void copy_periods48(uint8_t* dst, uint32_t distance, const uint8_t* end, Bytes16 a,
                                                    Bytes16 b, Bytes16 c) {
  for (; dst < end; dst += distance) {
    store16(dst, a);
    store16(dst + 16, b);
    store16(dst + 32, c);
  }
}

// Distance >= 16. The first 48 bytes' three loads come before any store, so none waits on this
// copy's own stores; they cover the distance's bytes where it is shorter, and most matches (48
// bytes or fewer, no longer than the distance) are done with them. The tests that follow are
// on the length first, which is known early, and then on the distance, rarely shorter.
inline void copy_far(uint8_t* dst, uint32_t distance, uint32_t length) {
  const uint8_t* src = dst - distance;
  const Bytes16 a = load16(src);
  const Bytes16 b = load16(src + 16);
  const Bytes16 c = load16(src + 32);
  store16(dst, a);
  store16(dst + 16, b);
  store16(dst + 32, c);
  uint8_t* const end = dst + length;
  if (length > 48) {
    if (distance < 48) {
      copy_periods48(dst + distance, distance, end, a, b, c);
      return;
    }
    src += 48;
    dst += 48;
    do {
      store16(dst, load16(src));
      store16(dst + 16, load16(src + 16));
      dst += 32;
      src += 32;
    } while (dst < end);
  } else if (length > distance) {
    copy_periods48(dst + distance, distance, end, a, b, c);
  }
}

// A pattern in a register written every step bytes (a multiple of its period, at most 16).
inline void copy_periods16(uint8_t* dst, Bytes16 v, uint32_t step, const uint8_t* end) {
  do {
    store16(dst, v);
    dst += step;
  } while (dst < end);
}

// A pattern whose period divides 16 (distances 1, 2, 4 and 8), repeated in 16-byte stores, 64
// bytes a step once the run is long: runs of one byte or one pixel are what flat pictures are
// made of.
inline void fill_pattern(uint8_t* dst, uint64_t word, const uint8_t* end) {
  const Bytes16 v = from_words(word, word);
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

// Distances 3, 5, 6 and 7: the distance's bytes spread over 16 (period from the first byte), and
// written every 15, 15, 12 or 14 bytes, the most whole periods a store holds. The distance's
// bytes come from two loads within them (a wider load would reach the bytes past the end of the
// output, where the last copy's wide writes may still be on their way).
inline void copy_short_period(uint8_t* dst, uint32_t distance, const uint8_t* end) {
  uint64_t low;
  if (distance == 3) {
    uint16_t first, last;
    __builtin_memcpy(&first, dst - 3, 2);
    __builtin_memcpy(&last, dst - 2, 2);
    low = first | static_cast<uint64_t>(last) << 8;
  } else {
    uint32_t first, last;
    __builtin_memcpy(&first, dst - distance, 4);
    __builtin_memcpy(&last, dst - 4, 4);
    low = first | static_cast<uint64_t>(last) << (8 * (distance - 4));
  }
  // As many copies of the distance's bytes as fit in 8 bytes.
  low |= low << (8 * distance);
  if (distance < 4) low |= low << (16 * distance);
  // Bytes 8 to 15 begin s = 8 mod distance bytes into the period: bytes s.. of low, then from
  // distance - s bytes in on, the low bytes again (where both are there they are equal).
  static const uint8_t kPhase8[8] = {0, 0, 0, 2, 0, 3, 2, 1};            // 8 mod distance
  static const uint8_t kWholePeriods[8] = {0, 0, 0, 15, 0, 15, 12, 14};  // 16 - 16 mod distance
  const uint32_t s = kPhase8[distance];
  const uint64_t high = (low >> (8 * s)) | (low << (8 * (distance - s)));
  copy_periods16(dst, from_words(low, high), kWholePeriods[distance], end);
}

// Distances 9 to 15: the distance's bytes in one register, from its first and last 8, written
// every distance bytes.
inline void copy_long_period(uint8_t* dst, uint32_t distance, const uint8_t* end) {
  uint64_t first, last;
  __builtin_memcpy(&first, dst - distance, 8);
  __builtin_memcpy(&last, dst - 8, 8);
  copy_periods16(dst, from_words(first, last >> (8 * (16 - distance))), distance, end);
}

// Copies length bytes from distance back; the source may overlap what is being written.
__attribute__((always_inline)) inline void copy_match(uint8_t* dst, uint32_t distance, uint32_t length) {
  if (distance >= 16) {
    copy_far(dst, distance, length);
    return;
  }
  uint8_t* const end = dst + length;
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
  if (distance > 8) {
    copy_long_period(dst, distance, end);
    return;
  }
  copy_short_period(dst, distance, end);
}

}  // namespace inflate
}  // namespace png
}  // namespace bn
