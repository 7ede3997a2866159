#include "codec/png/unfilter.h"

#include "crt/string.h"

namespace bn {
namespace png {

namespace {

enum : uint32_t { kNone = 0, kSub = 1, kUp = 2, kAverage = 3, kPaeth = 4 };

inline int absolute(int v) { return v < 0 ? -v : v; }

// The fast forms. A row's first bpp bytes have no left neighbour (and no upper-left one), so
// each filter handles them apart and then runs a loop whose distance B is a constant.

template <size_t B>
void sub_row(uint8_t* __restrict dst, const uint8_t* __restrict src, size_t n) {
  size_t head = n < B ? n : B;
  for (size_t i = 0; i < head; i++) dst[i] = src[i];
  for (size_t i = head; i < n; i++) dst[i] = static_cast<uint8_t>(src[i] + dst[i - B]);
}

Choice<RowFilterFn> gUpChoice, gPaeth3Choice, gPaeth4Choice, gPaeth6Choice, gPaeth8Choice;

// Average for 3-, 4-, 6- and 8-byte pixels, one pixel at a time with its bytes side by side in
// one word (32 bits, 64 for 6- and 8-byte pixels): the byte-wise sums and halvings below never
// carry from one byte into the next, and the left pixel stays in a register instead of being
// read back from the row just stored. A pixel shorter than the word is loaded and stored as a
// whole word: the bytes past it belong to the next pixel, which is computed (and its bytes
// rewritten) in the next step, so every access stays inside the row.
template <typename Word>
inline Word load_word(const uint8_t* p) {
  Word v;
  __builtin_memcpy(&v, p, sizeof v);
  return v;
}

template <typename Word>
inline void store_word(uint8_t* p, Word v) {
  __builtin_memcpy(p, &v, sizeof v);
}

// Every byte of a word: 0x7F... and 0x80....
template <typename Word>
constexpr Word low7() {
  return static_cast<Word>(0x7F7F7F7F7F7F7F7Full);
}
template <typename Word>
constexpr Word high1() {
  return static_cast<Word>(0x8080808080808080ull);
}

// Byte-wise (x + y) mod 256.
template <typename Word>
inline Word add_bytes(Word x, Word y) {
  return ((x & low7<Word>()) + (y & low7<Word>())) ^ ((x ^ y) & high1<Word>());
}

// Byte-wise (x + y) / 2, rounded down, without the 9-bit sum.
template <typename Word>
inline Word average_bytes(Word x, Word y) {
  return (x & y) + (((x ^ y) >> 1) & low7<Word>());
}

template <typename Word, size_t B>
void average_row_packed(uint8_t* __restrict dst, const uint8_t* __restrict src, const uint8_t* __restrict prev,
                        size_t n) {
  const size_t W = sizeof(Word);
  for (size_t k = 0; k < B; k++) dst[k] = static_cast<uint8_t>(src[k] + (prev[k] >> 1));
  uint8_t first[W] = {};
  for (size_t k = 0; k < B; k++) first[k] = dst[k];
  Word left = load_word<Word>(first);
  size_t i = B;
  for (; i + W <= n; i += B) {
    left = add_bytes(load_word<Word>(src + i), average_bytes(left, load_word<Word>(prev + i)));
    store_word(dst + i, left);
  }
  for (; i < n; i++) dst[i] = static_cast<uint8_t>(src[i] + ((static_cast<unsigned>(dst[i - B]) + prev[i]) >> 1));
}

// Sub for 3-, 4- and 6-byte pixels, a whole pixel a step in the byte lanes of a register of W
// bytes (4, or 8 for 6-byte pixels): the left pixel stays in the register, one lane-wise add from
// the next, instead of each byte waiting on the one stored B bytes back. A pixel shorter than the
// register is loaded and stored as W bytes: the lanes past it carry the next pixel's first bytes
// plus garbage, stored and then rewritten by the next step, so every access stays inside the row.
template <size_t B>
BN_SERIAL_LOOP void sub_row_pixels(uint8_t* __restrict dst, const uint8_t* __restrict src, size_t n) {
  const size_t W = B <= 4 ? 4 : 8;
  typedef uint8_t Lanes __attribute__((vector_size(W)));
  if (n < W) {  // the first pixel (no left neighbour) and perhaps a byte or two of the next
#pragma GCC unroll 1
    for (size_t k = 0; k < n; k++) dst[k] = static_cast<uint8_t>(k < B ? src[k] : src[k] + dst[k - B]);
    return;
  }
  Lanes a;  // the first pixel, copied (and the next one's first bytes, stored again)
  __builtin_memcpy(&a, src, W);
  __builtin_memcpy(dst, &a, W);
  size_t i = B;
  for (; i + W <= n; i += B) {
    Lanes s;
    __builtin_memcpy(&s, src + i, W);
    a += s;
    __builtin_memcpy(dst + i, &a, W);
  }
#pragma GCC unroll 1
  for (; i < n; i++) dst[i] = static_cast<uint8_t>(src[i] + dst[i - B]);  // less than a register
}

// Sub with the pixel size a run-time value: each byte waits on the one bpp bytes back, so the
// distance's being known to the compiler buys nothing (the Sub forms above keep it for the
// loads the compiler can then pair up).
void sub_row_any(uint8_t* __restrict dst, const uint8_t* __restrict src, size_t n, size_t bpp) {
  switch (bpp) {
    case 1: sub_row<1>(dst, src, n); return;
    case 2: sub_row<2>(dst, src, n); return;
    case 3: sub_row_pixels<3>(dst, src, n); return;
    case 4: sub_row_pixels<4>(dst, src, n); return;
    case 6: sub_row_pixels<6>(dst, src, n); return;
    default: sub_row<8>(dst, src, n); return;
  }
}

// Average for 1- and 2-byte pixels with a previous row (n >= B): each byte waits on the one B
// bytes back, which stays in a register (one per byte of the pixel). Read back from the row
// just stored, it would put a store-to-load forward into every step of the chain.
template <size_t B>
BN_SERIAL_LOOP void average_row_lanes(uint8_t* __restrict dst, const uint8_t* __restrict src,
                                      const uint8_t* __restrict prev, size_t n) {
  unsigned a0 = static_cast<uint8_t>(src[0] + (prev[0] >> 1));
  unsigned a1 = B == 2 ? static_cast<uint8_t>(src[1] + (prev[1] >> 1)) : 0;
  dst[0] = static_cast<uint8_t>(a0);
  if (B == 2) dst[1] = static_cast<uint8_t>(a1);
  size_t i = B;
  for (; i + B <= n; i += B) {
    a0 = static_cast<uint8_t>(src[i] + ((a0 + prev[i]) >> 1));
    dst[i] = static_cast<uint8_t>(a0);
    if (B == 2) {
      a1 = static_cast<uint8_t>(src[i + 1] + ((a1 + prev[i + 1]) >> 1));
      dst[i + 1] = static_cast<uint8_t>(a1);
    }
  }
  if (i < n) dst[i] = static_cast<uint8_t>(src[i] + ((a0 + prev[i]) >> 1));  // half a 2-byte pixel
}

// Average and Paeth on rows too short for the other forms (and the first row's Average): a byte
// at a time, each waiting on the one bpp bytes back, with bpp a run-time value.
void average_row_any(uint8_t* __restrict dst, const uint8_t* __restrict src, const uint8_t* __restrict prev, size_t n,
                     size_t bpp) {
  const size_t head = n < bpp ? n : bpp;
  if (prev == nullptr) {
    for (size_t i = 0; i < head; i++) dst[i] = src[i];
    for (size_t i = head; i < n; i++) dst[i] = static_cast<uint8_t>(src[i] + (dst[i - bpp] >> 1));
    return;
  }
  for (size_t i = 0; i < head; i++) dst[i] = static_cast<uint8_t>(src[i] + (prev[i] >> 1));
  for (size_t i = head; i < n; i++) {
    dst[i] = static_cast<uint8_t>(src[i] + ((static_cast<unsigned>(dst[i - bpp]) + prev[i]) >> 1));
  }
}

void paeth_row_any(uint8_t* __restrict dst, const uint8_t* __restrict src, const uint8_t* __restrict prev, size_t n,
                   size_t bpp) {
  const size_t head = n < bpp ? n : bpp;
  // With a = c = 0 the predictor is b.
  for (size_t i = 0; i < head; i++) dst[i] = static_cast<uint8_t>(src[i] + prev[i]);
  paeth_bytes(dst, src, prev, head, n, bpp);
}

void average_row(uint8_t* dst, const uint8_t* src, const uint8_t* prev, size_t n, size_t bpp) {
  if (prev != nullptr && n >= 1 && bpp == 1) {
    average_row_lanes<1>(dst, src, prev, n);
  } else if (prev != nullptr && n >= 2 && bpp == 2) {
    average_row_lanes<2>(dst, src, prev, n);
  } else if (prev != nullptr && n >= 4 && bpp == 3) {
    average_row_packed<uint32_t, 3>(dst, src, prev, n);
  } else if (prev != nullptr && n >= 4 && bpp == 4) {
    average_row_packed<uint32_t, 4>(dst, src, prev, n);
  } else if (prev != nullptr && n >= 8 && bpp == 6) {
    average_row_packed<uint64_t, 6>(dst, src, prev, n);
  } else if (prev != nullptr && n >= 8 && bpp == 8) {
    average_row_packed<uint64_t, 8>(dst, src, prev, n);
  } else {
    average_row_any(dst, src, prev, n, bpp);
  }
}

void paeth_row(uint8_t* dst, const uint8_t* src, const uint8_t* prev, size_t n, size_t bpp) {
  // Without a previous row b = c = 0 and the predictor is always a: Paeth becomes Sub.
  if (prev == nullptr) {
    sub_row_any(dst, src, n, bpp);
  } else if (bpp == 1) {
    paeth1_row(dst, src, prev, n);
  } else if (bpp == 2 && n >= 2) {
    paeth2_row(dst, src, prev, n);
  } else if (bpp == 3 && n >= 3) {
    choose(gPaeth3Choice, kPaeth3Variants)(dst, src, prev, n);
  } else if (bpp == 4 && n >= 4) {
    choose(gPaeth4Choice, kPaeth4Variants)(dst, src, prev, n);
  } else if (bpp == 6 && n >= 6) {
    choose(gPaeth6Choice, kPaeth6Variants)(dst, src, prev, n);
  } else if (bpp == 8 && n >= 8) {
    choose(gPaeth8Choice, kPaeth8Variants)(dst, src, prev, n);
  } else {
    paeth_row_any(dst, src, prev, n, bpp);
  }
}

}  // namespace

bool unfilter_row_to(uint32_t filter_type, uint8_t* dst, const uint8_t* src, const uint8_t* prev, size_t length,
                     size_t bpp) {
  if (filter_type > kPaeth) return false;
  if (length == 0) return true;
  if (filter_type == kNone || (filter_type == kUp && prev == nullptr)) {
    bn_memcpy(dst, src, length);
    return true;
  }
  if (filter_type == kUp) {
    choose(gUpChoice, kUpRowVariants)(dst, src, prev, length);
    return true;
  }
  // PNG pixels take 1 to 8 bytes; any other distance takes the plain path.
  if (bpp == 0 || bpp > 8 || bpp == 5 || bpp == 7) return unfilter_row_plain(filter_type, dst, src, prev, length, bpp);
  switch (filter_type) {
    case kSub: sub_row_any(dst, src, length, bpp); break;
    case kAverage: average_row(dst, src, prev, length, bpp); break;
    default: paeth_row(dst, src, prev, length, bpp); break;
  }
  return true;
}

BN_PLAIN_FORM bool unfilter_row_plain(uint32_t filter_type, uint8_t* dst, const uint8_t* src, const uint8_t* prev, size_t length,
                        size_t bpp) {
  if (filter_type > kPaeth) return false;
  for (size_t i = 0; i < length; i++) {
    const int a = i >= bpp ? dst[i - bpp] : 0;
    const int b = prev != nullptr ? prev[i] : 0;
    const int c = prev != nullptr && i >= bpp ? prev[i - bpp] : 0;
    int predictor = 0;
    switch (filter_type) {
      case kSub: predictor = a; break;
      case kUp: predictor = b; break;
      case kAverage: predictor = (a + b) / 2; break;
      case kPaeth: {
        const int p = a + b - c;
        const int pa = absolute(p - a);
        const int pb = absolute(p - b);
        const int pc = absolute(p - c);
        predictor = (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
        break;
      }
      default: break;
    }
    dst[i] = static_cast<uint8_t>(src[i] + predictor);
  }
  return true;
}

}  // namespace png
}  // namespace bn
