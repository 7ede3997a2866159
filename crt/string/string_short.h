// Copies, zeros and compares of fewer bytes than a vector, for the forms without byte masks
// (SSE2, AVX2): two overlapping pieces of the largest size that fits, down to single bytes,
// each read or written within the n bytes only. No include guard: included once per form
// inside the form's namespace, with V, BN_FORM_TARGET and BN_STRING_FORM_ATTRIBUTES defined.

#define BN_SHORT BN_FORM_TARGET BN_INLINE BN_STRING_FORM_ATTRIBUTES

template <typename T>
BN_SHORT void copy_two(char* dst, const char* src, size_t n) {
  T x, y;
  __builtin_memcpy(&x, src, sizeof x);
  __builtin_memcpy(&y, src + n - sizeof y, sizeof y);
  __builtin_memcpy(dst, &x, sizeof x);
  __builtin_memcpy(dst + n - sizeof y, &y, sizeof y);
}
BN_SHORT void copy_short(char* dst, const char* src, size_t n) {
  if (sizeof(V) > 16 && n >= 16) {
    copy_two<u8x16>(dst, src, n);
  } else if (n >= 8) {
    copy_two<uint64_t>(dst, src, n);
  } else if (n >= 4) {
    copy_two<uint32_t>(dst, src, n);
  } else if (n > 0) {
    char first = src[0], middle = src[n / 2], last = src[n - 1];
    dst[0] = first;
    dst[n / 2] = middle;
    dst[n - 1] = last;
  }
}

template <typename T>
BN_SHORT void zero_two(char* dst, size_t n) {
  const T zero = {};
  __builtin_memcpy(dst, &zero, sizeof zero);
  __builtin_memcpy(dst + n - sizeof zero, &zero, sizeof zero);
}
BN_SHORT void zero_short(char* dst, size_t n) {
  if (sizeof(V) > 16 && n >= 16) {
    zero_two<u8x16>(dst, n);
  } else if (n >= 8) {
    zero_two<uint64_t>(dst, n);
  } else if (n >= 4) {
    zero_two<uint32_t>(dst, n);
  } else if (n > 0) {
    dst[0] = 0;
    dst[n / 2] = 0;
    dst[n - 1] = 0;
  }
}

// The xor of two pieces read little-endian: its lowest set byte is the first that differs.
template <typename T>
BN_SHORT T piece_difference(const void* a, const void* b) {
  T x, y;
  __builtin_memcpy(&x, a, sizeof x);
  __builtin_memcpy(&y, b, sizeof y);
  return x ^ y;
}
// The offset of the first differing byte of two 16-byte pieces, 16 for none.
BN_SHORT unsigned difference16(const void* a, const void* b) {
  u8x16 x, y;
  __builtin_memcpy(&x, a, 16);
  __builtin_memcpy(&y, b, 16);
  const uint32_t m = ~static_cast<uint32_t>(__builtin_ia32_pmovmskb128((c8x16)(x == y))) & 0xffff;
  return m != 0 ? static_cast<unsigned>(__builtin_ctz(m)) : 16;
}
// The offset of the first differing byte of two pieces of type T, sizeof(T) for none.
template <typename T>
BN_SHORT unsigned difference_of(const void* a, const void* b) {
  const T d = piece_difference<T>(a, b);
  return d != 0 ? static_cast<unsigned>(__builtin_ctzll(d)) / 8 : sizeof(T);
}
BN_SHORT size_t first_difference_short(const char* x, const char* y, size_t n) {
  if (sizeof(V) > 16 && n >= 16) {
    const unsigned i = difference16(x, y);
    return i < 16 ? i : n - 16 + difference16(x + n - 16, y + n - 16);
  }
  if (n >= 8) {
    const unsigned i = difference_of<uint64_t>(x, y);
    return i < 8 ? i : n - 8 + difference_of<uint64_t>(x + n - 8, y + n - 8);
  }
  if (n >= 4) {
    const unsigned i = difference_of<uint32_t>(x, y);
    return i < 4 ? i : n - 4 + difference_of<uint32_t>(x + n - 4, y + n - 4);
  }
  size_t i = 0;
  while (i < n && x[i] == y[i]) i++;
  return i;
}

#undef BN_SHORT
