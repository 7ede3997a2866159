#include "codec/png/row_convert.h"

#include "codec/bytes.h"
#include "codec/pixel_rows.h"
#include "crt/string.h"

namespace bn {
namespace png {

namespace {

// Nearest 8-bit value of a 16-bit sample: V / 257 rounded.
inline uint8_t reduce16(uint32_t v) { return static_cast<uint8_t>((v * 255 + 32767) / 65535); }

inline void put(uint8_t* d, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  d[0] = r;
  d[1] = g;
  d[2] = b;
  d[3] = a;
}

// A key that an 8-bit sample can match, or -1 for none: an 8-bit image's key above 255 never
// matches.
int key8(bool has_key, uint32_t key) { return has_key && key <= 255 ? static_cast<int>(key) : -1; }

// Sixteen grey samples at a time: the samples paired with themselves and with their alphas,
// then the pairs of pairs (byte and word interleaves, baseline SSE2), then the rest one by one.
void gray8_row(const uint8_t* __restrict src, size_t n, uint8_t* __restrict dst, int key) {
  typedef uint8_t U8 __attribute__((vector_size(16)));
  typedef uint16_t U16 __attribute__((vector_size(16)));
  const U8 keys = U8{} + static_cast<uint8_t>(key);
  const U8 opaque = key < 0 ? U8{} + 0xFF : U8{};  // no sample matches the key
  size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    U8 v;
    __builtin_memcpy(&v, src + i, 16);
    const U8 a = reinterpret_cast<U8>(v != keys) | opaque;
    const U16 vv_lo = reinterpret_cast<U16>(__builtin_shufflevector(v, v, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23));
    const U16 vv_hi = reinterpret_cast<U16>(__builtin_shufflevector(v, v, 8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15, 31));
    const U16 va_lo = reinterpret_cast<U16>(__builtin_shufflevector(v, a, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23));
    const U16 va_hi = reinterpret_cast<U16>(__builtin_shufflevector(v, a, 8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15, 31));
    const U16 out[4] = {__builtin_shufflevector(vv_lo, va_lo, 0, 8, 1, 9, 2, 10, 3, 11),
                        __builtin_shufflevector(vv_lo, va_lo, 4, 12, 5, 13, 6, 14, 7, 15),
                        __builtin_shufflevector(vv_hi, va_hi, 0, 8, 1, 9, 2, 10, 3, 11),
                        __builtin_shufflevector(vv_hi, va_hi, 4, 12, 5, 13, 6, 14, 7, 15)};
    __builtin_memcpy(dst + 4 * i, out, 64);
  }
  for (; i < n; i++) {
    const uint8_t v = src[i];
    put(dst + 4 * i, v, v, v, v == key ? 0 : 255);
  }
}

void gray16_row(const uint8_t* __restrict src, size_t n, uint8_t* __restrict dst, int64_t key) {
  for (size_t i = 0; i < n; i++) {
    const uint32_t v = load_be16(src + 2 * i);
    const uint8_t g = reduce16(v);
    // The key is tested against the full 16-bit sample, not the reduced one: 32768 and 32769 both
    // reduce to 128, yet only the one equal to the key turns transparent.
    put(dst + 4 * i, g, g, g, v == key ? 0 : 255);
  }
}

void rgb8_row(const uint8_t* __restrict src, size_t n, uint8_t* __restrict dst, int64_t key) {
  // No pixel can match a negative key, so the per-pixel comparison is skipped.
  if (key < 0) {
    rgb24_to_rgba8(src, n, dst);
    return;
  }
  for (size_t i = 0; i < n; i++) {
    const uint8_t* s = src + 3 * i;
    // Packed the same way as the caller's key, so one comparison covers all three samples: 1, 2, 3
    // gives 0x010203.
    const uint32_t rgb = (static_cast<uint32_t>(s[0]) << 16) | (static_cast<uint32_t>(s[1]) << 8) | s[2];
    put(dst + 4 * i, s[0], s[1], s[2], rgb == key ? 0 : 255);
  }
}

void rgb16_row(const uint8_t* __restrict src, size_t n, uint8_t* __restrict dst, const uint32_t* key) {
  for (size_t i = 0; i < n; i++) {
    const uint8_t* s = src + 6 * i;
    const uint32_t r = load_be16(s), g = load_be16(s + 2), b = load_be16(s + 4);
    const bool keyed = key != nullptr && r == key[0] && g == key[1] && b == key[2];
    put(dst + 4 * i, reduce16(r), reduce16(g), reduce16(b), keyed ? 0 : 255);
  }
}

// The largest index first (a vector maximum over the row), so that the expansion tests no
// pixel: one load of the index, one of its entry and one store a pixel.
bool palette_row(const uint8_t* __restrict src, size_t n, uint8_t* __restrict dst, const bn::vector<uint8_t>& rgba) {
  uint8_t most = 0;
  for (size_t i = 0; i < n; i++) most = src[i] > most ? src[i] : most;
  if (n != 0 && most >= rgba.size() / 4) return false;
  const uint8_t* table = rgba.data();
  size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    uint32_t e[4];
    for (size_t k = 0; k < 4; k++) __builtin_memcpy(&e[k], table + 4 * static_cast<size_t>(src[i + k]), 4);
    __builtin_memcpy(dst + 4 * i, e, 16);
  }
  for (; i < n; i++) __builtin_memcpy(dst + 4 * i, table + 4 * static_cast<size_t>(src[i]), 4);
  return true;
}

void gray_alpha8_row(const uint8_t* __restrict src, size_t n, uint8_t* __restrict dst) {
  for (size_t i = 0; i < n; i++) {
    const uint8_t g = src[2 * i];
    put(dst + 4 * i, g, g, g, src[2 * i + 1]);
  }
}

void gray_alpha16_row(const uint8_t* __restrict src, size_t n, uint8_t* __restrict dst) {
  for (size_t i = 0; i < n; i++) {
    const uint8_t g = reduce16(load_be16(src + 4 * i));
    put(dst + 4 * i, g, g, g, reduce16(load_be16(src + 4 * i + 2)));
  }
}

void rgba16_row(const uint8_t* __restrict src, size_t n, uint8_t* __restrict dst) {
  // Alpha is reduced like the colours, so the row is treated as 4 * n samples in a run.
  for (size_t i = 0; i < 4 * n; i++) dst[i] = reduce16(load_be16(src + 2 * i));
}

// One pixel, read as the conversion table of the format states it.
bool convert_pixel(const Header& header, const DecodeTables& tables, const uint8_t* s, uint8_t* d) {
  const bool wide = header.bit_depth == 16;
  auto sample = [&](size_t k) -> uint32_t { return wide ? load_be16(s + 2 * k) : s[k]; };
  auto reduce = [&](uint32_t v) -> uint8_t { return wide ? reduce16(v) : static_cast<uint8_t>(v); };
  switch (header.color_type) {
    case 0: {
      const uint32_t v = sample(0);
      const bool keyed = tables.has_gray_key && tables.gray_key == v;
      put(d, reduce(v), reduce(v), reduce(v), keyed ? 0 : 255);
      return true;
    }
    case 2: {
      const uint32_t r = sample(0), g = sample(1), b = sample(2);
      // Compared unpacked, so a key above 255 can't equal an 8-bit sample and needs no range check
      // here.
      const bool keyed =
          tables.has_rgb_key && tables.red_key == r && tables.green_key == g && tables.blue_key == b;
      put(d, reduce(r), reduce(g), reduce(b), keyed ? 0 : 255);
      return true;
    }
    case 3: {
      const size_t index = s[0];
      if (index >= tables.palette_rgba.size() / 4) return false;
      const uint8_t* e = tables.palette_rgba.data() + 4 * index;
      put(d, e[0], e[1], e[2], e[3]);
      return true;
    }
    case 4: {
      const uint8_t g = reduce(sample(0));
      put(d, g, g, g, reduce(sample(1)));
      return true;
    }
    default:
      put(d, reduce(sample(0)), reduce(sample(1)), reduce(sample(2)), reduce(sample(3)));
      return true;
  }
}

size_t bytes_per_pixel(const Header& header) {
  // Samples per pixel, indexed by colour type; 1 and 5 are not PNG types. The type must be at most
  // 6 to stay inside the table, and the depth 8 or 16, since a smaller one divides to 0 and the
  // caller would never advance. 16-bit RGB gives 3 * 2 = 6.
  static const uint8_t kSamples[7] = {1, 0, 3, 1, 2, 0, 4};
  return kSamples[header.color_type] * (header.bit_depth / 8);
}

}  // namespace

bool convert_row_to_rgba8(const Header& header, const DecodeTables& tables, const uint8_t* src, size_t count,
                          uint8_t* dst) {
  const bool wide = header.bit_depth == 16;
  switch (header.color_type) {
    case 0:
      if (wide) {
        gray16_row(src, count, dst, tables.has_gray_key ? static_cast<int64_t>(tables.gray_key) : -1);
      } else {
        gray8_row(src, count, dst, key8(tables.has_gray_key, tables.gray_key));
      }
      return true;
    case 2:
      if (wide) {
        // Three 16-bit values don't fit the packed 32-bit form, so the key goes as an array, with
        // null for no key.
        const uint32_t key[3] = {tables.red_key, tables.green_key, tables.blue_key};
        rgb16_row(src, count, dst, tables.has_rgb_key ? key : nullptr);
      } else {
        // Each part must fit a byte before packing: a key of 0, 256, 0 would pack to 0x010000 and
        // wrongly match the pixel 1, 0, 0.
        const bool usable = tables.has_rgb_key && tables.red_key <= 255 && tables.green_key <= 255 &&
                            tables.blue_key <= 255;
        const int64_t key = usable ? static_cast<int64_t>((tables.red_key << 16) | (tables.green_key << 8) |
                                                          tables.blue_key)
                                   : -1;
        rgb8_row(src, count, dst, key);
      }
      return true;
    case 3: return palette_row(src, count, dst, tables.palette_rgba);
    case 4:
      if (wide) {
        gray_alpha16_row(src, count, dst);
      } else {
        gray_alpha8_row(src, count, dst);
      }
      return true;
    default:
      if (wide) {
        rgba16_row(src, count, dst);
      } else if (count != 0) {
        bn_memcpy(dst, src, 4 * count);
      }
      return true;
  }
}

BN_PLAIN_FORM bool convert_row_to_rgba8_plain(const Header& header, const DecodeTables& tables, const uint8_t* src, size_t count,
                                uint8_t* dst) {
  const size_t step = bytes_per_pixel(header);
  for (size_t i = 0; i < count; i++) {
    if (!convert_pixel(header, tables, src + i * step, dst + 4 * i)) return false;
  }
  return true;
}

}  // namespace png
}  // namespace bn
