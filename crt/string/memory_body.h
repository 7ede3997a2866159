// One form of memmove (which memcpy is) and memset (see memory_forms.cpp). No include guard:
// included once per form inside the form's namespace, with V (the register type),
// BN_FORM_TARGET, kCopyThreshold and kFillThreshold (the sizes from which `rep movsb` and
// `rep stosb` win over this form's loops) defined; BN_FORM_MASKED_SHORT where the form has
// `fill_first(p, v, n)`, a store of v's first n < W bytes alone.
//
// Up to eight vectors every load comes before any store, so the same moves copy correctly
// between overlapping buffers. Longer copies run the loop away from the overlap, forward when
// dst lies below src and backward when above; the vector at the end the loop starts from and
// the four at the other end are loaded before it and stored after it.

constexpr size_t W = sizeof(V);

#define BN_FORM BN_FORM_TARGET BN_INLINE

BN_FORM V load_v(const void* p) {
  V v;
  __builtin_memcpy(&v, p, W);
  return v;
}
BN_FORM void store_v(void* p, V v) { __builtin_memcpy(p, &v, W); }

// n <= 2W bytes: two overlapping moves of the largest size that fits, down to single bytes.
BN_FORM void move_short(uint8_t* d, const uint8_t* s, size_t n) {
  if (n >= W) {
    V x = load_v(s), y = load_v(s + n - W);
    store_v(d, x);
    store_v(d + n - W, y);
  } else if (W > 32 && n >= 32) {
    u8x32 x, y;
    __builtin_memcpy(&x, s, 32);
    __builtin_memcpy(&y, s + n - 32, 32);
    __builtin_memcpy(d, &x, 32);
    __builtin_memcpy(d + n - 32, &y, 32);
  } else if (W > 16 && n >= 16) {
    u8x16 x, y;
    __builtin_memcpy(&x, s, 16);
    __builtin_memcpy(&y, s + n - 16, 16);
    __builtin_memcpy(d, &x, 16);
    __builtin_memcpy(d + n - 16, &y, 16);
  } else if (n >= 8) {
    uint64_t x, y;
    __builtin_memcpy(&x, s, 8);
    __builtin_memcpy(&y, s + n - 8, 8);
    __builtin_memcpy(d, &x, 8);
    __builtin_memcpy(d + n - 8, &y, 8);
  } else if (n >= 4) {
    uint32_t x, y;
    __builtin_memcpy(&x, s, 4);
    __builtin_memcpy(&y, s + n - 4, 4);
    __builtin_memcpy(d, &x, 4);
    __builtin_memcpy(d + n - 4, &y, 4);
  } else if (n > 0) {
    uint8_t first = s[0], middle = s[n / 2], last = s[n - 1];
    d[0] = first;
    d[n / 2] = middle;
    d[n - 1] = last;
  }
}

// 2W < n <= 8W: the first and last 2W or 4W bytes.
BN_FORM void move_medium(uint8_t* d, const uint8_t* s, size_t n) {
  if (n <= 4 * W) {
    V a = load_v(s), b = load_v(s + W), y = load_v(s + n - 2 * W), z = load_v(s + n - W);
    store_v(d, a);
    store_v(d + W, b);
    store_v(d + n - 2 * W, y);
    store_v(d + n - W, z);
    return;
  }
  V a = load_v(s), b = load_v(s + W), c = load_v(s + 2 * W), e = load_v(s + 3 * W);
  V w = load_v(s + n - 4 * W), x = load_v(s + n - 3 * W), y = load_v(s + n - 2 * W), z = load_v(s + n - W);
  store_v(d, a);
  store_v(d + W, b);
  store_v(d + 2 * W, c);
  store_v(d + 3 * W, e);
  store_v(d + n - 4 * W, w);
  store_v(d + n - 3 * W, x);
  store_v(d + n - 2 * W, y);
  store_v(d + n - W, z);
}

// n > 8W: four vectors a step, the stores aligned, run away from the overlap. The vector at
// the end the loop starts from and the four at the other end are loaded before the loop and
// stored after it: they cover the bytes the aligned loop leaves at either end, and no store of
// the loop reaches them before they are read.
BN_FORM void move_long(uint8_t* d, const uint8_t* s, size_t n) {
  if (reinterpret_cast<uintptr_t>(d) - reinterpret_cast<uintptr_t>(s) >= n) {
    // Forward: dst below src, or no overlap; each store reaches only bytes already loaded.
    const V h = load_v(s);
    const V t0 = load_v(s + n - 4 * W), t1 = load_v(s + n - 3 * W), t2 = load_v(s + n - 2 * W), t3 = load_v(s + n - W);
    for (size_t i = W - (reinterpret_cast<uintptr_t>(d) & (W - 1)); n - i > 4 * W; i += 4 * W) {
      V a = load_v(s + i), b = load_v(s + i + W), c = load_v(s + i + 2 * W), e = load_v(s + i + 3 * W);
      store_v(d + i, a);
      store_v(d + i + W, b);
      store_v(d + i + 2 * W, c);
      store_v(d + i + 3 * W, e);
    }
    store_v(d, h);
    store_v(d + n - 4 * W, t0);
    store_v(d + n - 3 * W, t1);
    store_v(d + n - 2 * W, t2);
    store_v(d + n - W, t3);
    return;
  }
  // Backward: dst above src and overlapping; the loop ends at an aligned dst + i.
  const V h0 = load_v(s), h1 = load_v(s + W), h2 = load_v(s + 2 * W), h3 = load_v(s + 3 * W);
  const V t = load_v(s + n - W);
  for (size_t i = n - (reinterpret_cast<uintptr_t>(d + n) & (W - 1)); i > 4 * W; i -= 4 * W) {
    V a = load_v(s + i - 4 * W), b = load_v(s + i - 3 * W), c = load_v(s + i - 2 * W), e = load_v(s + i - W);
    store_v(d + i - W, e);
    store_v(d + i - 2 * W, c);
    store_v(d + i - 3 * W, b);
    store_v(d + i - 4 * W, a);
  }
  store_v(d + n - W, t);
  store_v(d, h0);
  store_v(d + W, h1);
  store_v(d + 2 * W, h2);
  store_v(d + 3 * W, h3);
}

BN_FORM_TARGET void* move_form(void* dst, const void* src, size_t n) {
  uint8_t* d = static_cast<uint8_t*>(dst);
  const uint8_t* s = static_cast<const uint8_t*>(src);
  if (n <= 2 * W) {
    move_short(d, s, n);
  } else if (n <= 8 * W) {
    move_medium(d, s, n);
  } else if (n >= kCopyThreshold && reinterpret_cast<uintptr_t>(d) - reinterpret_cast<uintptr_t>(s) >= n) {
    // rep movsb moves forward a byte after another: right whenever dst does not start inside
    // [src, src + n).
    __asm__ volatile("rep movsb" : "+D"(d), "+S"(s), "+c"(n) : : "memory");
  } else {
    move_long(d, s, n);
  }
  return dst;
}

// memset: the same shapes, every vector the one value; below a vector, words of it.
BN_FORM void fill_short(uint8_t* d, uint8_t byte, size_t n) {
  const uint64_t word = 0x0101010101010101u * byte;
  if (W > 32 && n >= 32) {
    u8x32 v;
    for (size_t i = 0; i < 32; i++) v[i] = byte;
    __builtin_memcpy(d, &v, 32);
    __builtin_memcpy(d + n - 32, &v, 32);
  } else if (W > 16 && n >= 16) {
    u8x16 v;
    for (size_t i = 0; i < 16; i++) v[i] = byte;
    __builtin_memcpy(d, &v, 16);
    __builtin_memcpy(d + n - 16, &v, 16);
  } else if (n >= 8) {
    __builtin_memcpy(d, &word, 8);
    __builtin_memcpy(d + n - 8, &word, 8);
  } else if (n >= 4) {
    __builtin_memcpy(d, &word, 4);
    __builtin_memcpy(d + n - 4, &word, 4);
  } else if (n > 0) {
    d[0] = byte;
    d[n / 2] = byte;
    d[n - 1] = byte;
  }
}

BN_FORM_TARGET void* fill_form(void* dst, int value, size_t n) {
  uint8_t* d = static_cast<uint8_t*>(dst);
  const uint8_t byte = static_cast<uint8_t>(value);
  if (n < W) {
#ifdef BN_FORM_MASKED_SHORT
    if (__builtin_expect((reinterpret_cast<uintptr_t>(d) & 4095) <= 4096 - W, 1)) {
      V v;
      for (size_t i = 0; i < W; i++) v[i] = byte;
      fill_first(d, v, n);
      return dst;
    }
#endif
    fill_short(d, byte, n);
    return dst;
  }
  V v;
  for (size_t i = 0; i < W; i++) v[i] = byte;
  if (n <= 2 * W) {
    store_v(d, v);
    store_v(d + n - W, v);
  } else if (n <= 4 * W) {
    store_v(d, v);
    store_v(d + W, v);
    store_v(d + n - 2 * W, v);
    store_v(d + n - W, v);
  } else if (n < kFillThreshold) {
    store_v(d, v);
    for (size_t i = W - (reinterpret_cast<uintptr_t>(d) & (W - 1)); n - i > 4 * W; i += 4 * W) {
      store_v(d + i, v);
      store_v(d + i + W, v);
      store_v(d + i + 2 * W, v);
      store_v(d + i + 3 * W, v);
    }
    store_v(d + n - 4 * W, v);
    store_v(d + n - 3 * W, v);
    store_v(d + n - 2 * W, v);
    store_v(d + n - W, v);
  } else {
    __asm__ volatile("rep stosb" : "+D"(d), "+c"(n) : "a"(value) : "memory");
  }
  return dst;
}

#undef BN_FORM
