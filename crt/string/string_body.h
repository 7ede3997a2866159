// One form of the string functions (see string_forms.cpp). No include guard: included once per
// form inside the form's namespace, with V (the register type), movemask(V) (a bit a byte, of
// each byte's top bit) and BN_FORM_TARGET defined.
//
// The reads: a vector is read either where it lies inside one page (its page offset checked)
// or at an address aligned to its size, which cannot cross a page; loops of four vectors start
// on a multiple of four vectors. So no read crosses into a page that the string's own bytes
// (up to its terminator, or up to the length) do not reach.

constexpr size_t W = sizeof(V);
constexpr uintptr_t kPage = 4096;
constexpr uintptr_t kBlock = 4 * W;  // the bytes of one pass of the unrolled loops

#define BN_FORM BN_FORM_TARGET BN_INLINE BN_STRING_FORM_ATTRIBUTES

BN_FORM V load_at(uintptr_t a) {
  V v;
  __builtin_memcpy(&v, reinterpret_cast<const void*>(a), W);
  return v;
}
BN_FORM V load_v(const void* p) { return load_at(reinterpret_cast<uintptr_t>(p)); }
// A load kept in a register: a vector used twice is otherwise read twice, the compiler folding
// the load into each instruction, which doubles the loop's loads.
BN_FORM V load_held(uintptr_t a) {
  V v = load_at(a);
  __asm__("" : "+x"(v));
  return v;
}
BN_FORM void store_v(void* p, V v) { __builtin_memcpy(p, &v, W); }
BN_FORM V splat_v(uint8_t x) {
  V v;
  for (size_t i = 0; i < W; i++) v[i] = x;
  return v;
}
BN_FORM V min_v(V a, V b) { return a < b ? a : b; }
BN_FORM V equal_v(V a, V b) { return (V)(a == b); }
// A bit for each zero byte.
BN_FORM uint32_t zeros(V v) { return static_cast<uint32_t>(movemask((V)(v == V{}))); }
// Zero exactly where v is c or the terminator.
BN_FORM V zero_at_c_or_end(V v, V c) { return min_v(v ^ c, v); }
// Zero exactly where the strings differ or a's terminator is.
BN_FORM V zero_at_stop(V a, V b) { return min_v(equal_v(a, b), a); }

BN_FORM uintptr_t address(const void* p) { return reinterpret_cast<uintptr_t>(p); }
BN_FORM uintptr_t align_down(uintptr_t a) { return a & ~static_cast<uintptr_t>(W - 1); }
// Bytes from a to the end of its page.
BN_FORM size_t page_room(uintptr_t a) { return kPage - (a & (kPage - 1)); }
BN_FORM unsigned first_bit(uint32_t m) { return static_cast<unsigned>(__builtin_ctz(m)); }
BN_FORM unsigned last_bit(uint32_t m) { return 31u - static_cast<unsigned>(__builtin_clz(m)); }
// The bits of the first n bytes of a vector, n < W.
BN_FORM uint32_t first_bytes(size_t n) { return (static_cast<uint32_t>(1) << n) - 1; }

// The vector of bytes from s on (bit 0 is s), as many as remain in the vector's alignment when
// the page has fewer than W bytes left after s: then the aligned vector holding s, shifted.
// `next` becomes the first aligned address after the bytes examined.
struct Head {
  V v;
  unsigned shift;  // 0, or the bytes of the aligned vector before s
  uintptr_t next;
};
BN_FORM Head head(uintptr_t s) {
  uintptr_t base = align_down(s);
  if (page_room(s) >= W) return Head{load_at(s), 0, base + W};
  return Head{load_at(base), static_cast<unsigned>(s - base), base + W};
}

// The offset from start of the first zero byte of the zero-test vectors t0..t3 at p.
BN_FORM size_t locate4(uintptr_t p, uintptr_t start, V t0, V t1, V t2, V t3) {
  uint32_t m = zeros(t0);
  if (m != 0) return p - start + first_bit(m);
  m = zeros(t1);
  if (m != 0) return p + W - start + first_bit(m);
  m = zeros(t2);
  if (m != 0) return p + 2 * W - start + first_bit(m);
  return p + 3 * W - start + first_bit(zeros(t3));
}

// strlen: the offset of the terminator.
BN_FORM_TARGET BN_STRING_FORM_ATTRIBUTES size_t strlen_form(const char* s) {
  const uintptr_t start = address(s);
  Head h = head(start);
  uint32_t m = zeros(h.v) >> h.shift;
  if (m != 0) return first_bit(m);
  uintptr_t p = h.next;
  for (; (p & (kBlock - 1)) != 0; p += W) {
    m = zeros(load_at(p));
    if (m != 0) return p - start + first_bit(m);
  }
  for (;; p += kBlock) {
    V a = load_at(p), b = load_at(p + W), c = load_at(p + 2 * W), d = load_at(p + 3 * W);
    if (zeros(min_v(min_v(a, b), min_v(c, d))) != 0) return locate4(p, start, a, b, c, d);
  }
}

// strnlen: the same, or `max` when no terminator comes before it.
BN_FORM_TARGET BN_STRING_FORM_ATTRIBUTES size_t strnlen_form(const char* s, size_t max) {
  const uintptr_t start = address(s);
  if (max == 0) return 0;
  Head h = head(start);
  uint32_t m = zeros(h.v) >> h.shift;
  if (m != 0) return first_bit(m) < max ? first_bit(m) : max;
  uintptr_t p = h.next;
  for (; (p & (kBlock - 1)) != 0; p += W) {
    if (p - start >= max) return max;
    m = zeros(load_at(p));
    if (m != 0) return p - start + first_bit(m) < max ? p - start + first_bit(m) : max;
  }
  for (; p - start < max; p += kBlock) {
    V a = load_at(p), b = load_at(p + W), c = load_at(p + 2 * W), d = load_at(p + 3 * W);
    if (zeros(min_v(min_v(a, b), min_v(c, d))) != 0) {
      size_t n = locate4(p, start, a, b, c, d);
      return n < max ? n : max;
    }
  }
  return max;
}

// strchr: the first byte that is c or the terminator, answered when it is c (c == 0 finds the
// terminator).
BN_FORM_TARGET BN_STRING_FORM_ATTRIBUTES char* strchr_form(const char* s, int c) {
  const uintptr_t start = address(s);
  const uint8_t ch = static_cast<uint8_t>(c);
  const V cv = splat_v(ch);
  Head h = head(start);
  uint32_t m = zeros(zero_at_c_or_end(h.v, cv)) >> h.shift;
  size_t n;
  if (m != 0) {
    n = first_bit(m);
  } else {
    uintptr_t p = h.next;
    for (;; p += W) {
      if ((p & (kBlock - 1)) == 0) break;
      m = zeros(zero_at_c_or_end(load_held(p), cv));
      if (m != 0) break;
    }
    if (m != 0) {
      n = p - start + first_bit(m);
    } else {
      for (;; p += kBlock) {
        V a = zero_at_c_or_end(load_held(p), cv), b = zero_at_c_or_end(load_held(p + W), cv);
        V d0 = zero_at_c_or_end(load_held(p + 2 * W), cv), d1 = zero_at_c_or_end(load_held(p + 3 * W), cv);
        if (zeros(min_v(min_v(a, b), min_v(d0, d1))) != 0) {
          n = locate4(p, start, a, b, d0, d1);
          break;
        }
      }
    }
  }
  return static_cast<uint8_t>(s[n]) == ch ? const_cast<char*>(s + n) : nullptr;
}

// strrchr: the last c before the terminator. The loops only note where the last c was seen:
// its vector and bits in the vectors before the first block of four, or its block; the
// terminator's block is searched, then the block noted.
BN_FORM uint32_t matches(uintptr_t p, V cv) { return static_cast<uint32_t>(movemask(equal_v(load_at(p), cv))); }

BN_FORM_TARGET BN_STRING_FORM_ATTRIBUTES char* strrchr_form(const char* s, int c) {
  const uintptr_t start = address(s);
  const uint8_t ch = static_cast<uint8_t>(c);
  if (ch == 0) return const_cast<char*>(s + strlen_form(s));
  const V cv = splat_v(ch);
  Head h = head(start);
  uint32_t z = zeros(h.v) >> h.shift;
  uint32_t m = static_cast<uint32_t>(movemask(equal_v(h.v, cv))) >> h.shift;
  if (z != 0) {
    m &= z ^ (z - 1);  // the bits up to the terminator's
    return m != 0 ? const_cast<char*>(s + last_bit(m)) : nullptr;
  }
  uintptr_t seen = start;  // the vector of the last c seen outside blocks, and its bits
  uint32_t seen_bits = m;
  uintptr_t block = 0;  // the last block of four vectors holding a c, 0 for none
  uintptr_t p = h.next;
  for (; (p & (kBlock - 1)) != 0; p += W) {
    V v = load_held(p);
    z = zeros(v);
    m = static_cast<uint32_t>(movemask(equal_v(v, cv)));
    if (z != 0) {
      m &= z ^ (z - 1);
      if (m != 0) return reinterpret_cast<char*>(p + last_bit(m));
      return seen_bits != 0 ? reinterpret_cast<char*>(seen + last_bit(seen_bits)) : nullptr;
    }
    if (m != 0) {
      seen = p;
      seen_bits = m;
    }
  }
  for (;; p += kBlock) {
    V a = load_held(p), b = load_held(p + W), d0 = load_held(p + 2 * W), d1 = load_held(p + 3 * W);
    if (zeros(min_v(min_v(a, b), min_v(d0, d1))) != 0) break;
    if (movemask((equal_v(a, cv) | equal_v(b, cv)) | (equal_v(d0, cv) | equal_v(d1, cv))) != 0) block = p;
  }
  // The terminator's block: its vectors up to the terminator's, the last c first.
  uintptr_t q = p;
  for (; (z = zeros(load_at(q))) == 0; q += W) {
  }
  m = matches(q, cv) & (z ^ (z - 1));
  for (;;) {
    if (m != 0) return reinterpret_cast<char*>(q + last_bit(m));
    if (q == p) break;
    q -= W;
    m = matches(q, cv);
  }
  if (block != 0) {
    for (q = block + 3 * W;; q -= W) {
      m = matches(q, cv);
      if (m != 0) return reinterpret_cast<char*>(q + last_bit(m));
    }
  }
  return seen_bits != 0 ? reinterpret_cast<char*>(seen + last_bit(seen_bits)) : nullptr;
}

// memchr: the first c in the n bytes; memrchr: the last.
BN_FORM_TARGET BN_STRING_FORM_ATTRIBUTES void* memchr_form(const void* s, int c, size_t n) {
  const uintptr_t start = address(s);
  if (n == 0) return nullptr;
  const V cv = splat_v(static_cast<uint8_t>(c));
  Head h = head(start);
  uint32_t m = static_cast<uint32_t>(movemask(equal_v(h.v, cv))) >> h.shift;
  if (m != 0) return first_bit(m) < n ? reinterpret_cast<void*>(start + first_bit(m)) : nullptr;
  uintptr_t p = h.next;
  for (; (p & (kBlock - 1)) != 0; p += W) {
    if (p - start >= n) return nullptr;
    m = static_cast<uint32_t>(movemask(equal_v(load_at(p), cv)));
    if (m != 0) return p - start + first_bit(m) < n ? reinterpret_cast<void*>(p + first_bit(m)) : nullptr;
  }
  for (; p - start < n; p += kBlock) {
    V a = equal_v(load_at(p), cv), b = equal_v(load_at(p + W), cv);
    V d0 = equal_v(load_at(p + 2 * W), cv), d1 = equal_v(load_at(p + 3 * W), cv);
    if (movemask((a | b) | (d0 | d1)) != 0) {
      size_t k = locate4(p, start, ~a, ~b, ~d0, ~d1);
      return k < n ? reinterpret_cast<void*>(start + k) : nullptr;
    }
  }
  return nullptr;
}

BN_FORM_TARGET BN_STRING_FORM_ATTRIBUTES void* memrchr_form(const void* s, int c, size_t n) {
  const uintptr_t start = address(s);
  if (n == 0) return nullptr;
  const V cv = splat_v(static_cast<uint8_t>(c));
  const uintptr_t end = start + n;
  if (n <= W && page_room(end - W) >= W) {
    // One vector ending at the end, inside the last byte's page; the bits before s dropped.
    uint32_t m = matches(end - W, cv) >> (W - n);
    return m != 0 ? reinterpret_cast<void*>(start + last_bit(m)) : nullptr;
  }
  uintptr_t p = align_down(end - 1);  // the aligned vector of the last byte
  uint32_t m = matches(p, cv);
  if (end - p < W) m &= first_bytes(end - p);
  // Vectors down to a multiple of four, then blocks of four wholly inside the bytes, then the
  // vectors left; the one holding s loses its bits before s.
  for (;;) {
    if (p <= start) {
      m &= ~first_bytes(start - p);
      return m != 0 ? reinterpret_cast<void*>(p + last_bit(m)) : nullptr;
    }
    if (m != 0) return reinterpret_cast<void*>(p + last_bit(m));
    if ((p & (kBlock - 1)) == 0) break;
    p -= W;
    m = matches(p, cv);
  }
  for (; p - start >= kBlock; p -= kBlock) {
    const uintptr_t q = p - kBlock;
    V a = equal_v(load_at(q), cv), b = equal_v(load_at(q + W), cv);
    V d0 = equal_v(load_at(q + 2 * W), cv), d1 = equal_v(load_at(q + 3 * W), cv);
    if (movemask((a | b) | (d0 | d1)) != 0) {
      if ((m = static_cast<uint32_t>(movemask(d1))) != 0) return reinterpret_cast<void*>(q + 3 * W + last_bit(m));
      if ((m = static_cast<uint32_t>(movemask(d0))) != 0) return reinterpret_cast<void*>(q + 2 * W + last_bit(m));
      if ((m = static_cast<uint32_t>(movemask(b))) != 0) return reinterpret_cast<void*>(q + W + last_bit(m));
      return reinterpret_cast<void*>(q + last_bit(static_cast<uint32_t>(movemask(a))));
    }
  }
  while (p > start) {
    p -= W;
    m = matches(p, cv);
    if (p <= start) m &= ~first_bytes(start - p);
    if (m != 0) return reinterpret_cast<void*>(p + last_bit(m));
  }
  return nullptr;
}

// memcmp: whole vectors inside the n bytes (the last one overlapping the one before), or, for
// fewer than W bytes, one vector of each when both pages have room, else a byte at a time.
BN_FORM int byte_difference(const void* a, const void* b, size_t i) {
  return static_cast<int>(static_cast<const uint8_t*>(a)[i]) - static_cast<int>(static_cast<const uint8_t*>(b)[i]);
}
BN_FORM uint32_t differ(const void* a, const void* b) {
  return ~static_cast<uint32_t>(movemask(equal_v(load_v(a), load_v(b)))) & static_cast<uint32_t>(SIZE_MAX >> (64 - W));
}

// The bits of the differing bytes of two 16-byte pieces.
BN_FORM uint32_t differ16(const void* a, const void* b) {
  u8x16 x, y;
  __builtin_memcpy(&x, a, 16);
  __builtin_memcpy(&y, b, 16);
  return ~static_cast<uint32_t>(__builtin_ia32_pmovmskb128((c8x16)(x == y))) & 0xffff;
}
// The xor of two words read little-endian: its lowest set byte is the first that differs.
template <typename T>
BN_FORM T word_difference(const void* a, const void* b) {
  T x, y;
  __builtin_memcpy(&x, a, sizeof x);
  __builtin_memcpy(&y, b, sizeof y);
  return x ^ y;
}

BN_FORM_TARGET BN_STRING_FORM_ATTRIBUTES int memcmp_form(const void* a, const void* b, size_t n) {
  const char* x = static_cast<const char*>(a);
  const char* y = static_cast<const char*>(b);
  if (n < W) {
    // Two overlapping words of the largest size that fits, loaded from the bytes themselves.
    if (W > 16 && n >= 16) {
      uint32_t m = differ16(x, y);
      if (m != 0) return byte_difference(x, y, first_bit(m));
      m = differ16(x + n - 16, y + n - 16);
      return m != 0 ? byte_difference(x, y, n - 16 + first_bit(m)) : 0;
    }
    if (n >= 8) {
      uint64_t d = word_difference<uint64_t>(x, y);
      if (d != 0) return byte_difference(x, y, static_cast<size_t>(__builtin_ctzll(d)) / 8);
      d = word_difference<uint64_t>(x + n - 8, y + n - 8);
      return d != 0 ? byte_difference(x, y, n - 8 + static_cast<size_t>(__builtin_ctzll(d)) / 8) : 0;
    }
    if (n >= 4) {
      uint32_t d = word_difference<uint32_t>(x, y);
      if (d != 0) return byte_difference(x, y, first_bit(d) / 8);
      d = word_difference<uint32_t>(x + n - 4, y + n - 4);
      return d != 0 ? byte_difference(x, y, n - 4 + first_bit(d) / 8) : 0;
    }
    for (size_t i = 0; i < n; i++) {
      if (x[i] != y[i]) return byte_difference(x, y, i);
    }
    return 0;
  }
  // The first vector, then on from x's next aligned address (the bytes before it compared).
  uint32_t first = differ(x, y);
  if (first != 0) return byte_difference(x, y, first_bit(first));
  size_t i = W - (address(x) & (W - 1));
  for (; n - i >= kBlock; i += kBlock) {
    V e = equal_v(load_v(x + i), load_v(y + i)) & equal_v(load_v(x + i + W), load_v(y + i + W)) &
          equal_v(load_v(x + i + 2 * W), load_v(y + i + 2 * W)) & equal_v(load_v(x + i + 3 * W), load_v(y + i + 3 * W));
    if (zeros(e) != 0) break;
  }
  for (; n - i >= W; i += W) {
    uint32_t m = differ(x + i, y + i);
    if (m != 0) return byte_difference(x, y, i + first_bit(m));
  }
  if (i < n) {
    i = n - W;
    uint32_t m = differ(x + i, y + i);
    if (m != 0) return byte_difference(x, y, i + first_bit(m));
  }
  return 0;
}

// strcmp and strncmp: unaligned vectors of both strings while both pages have room for them.
// Near a page end, the vector that ends there is read instead: it repeats bytes already found
// equal, so only its last bytes are new; at the very start of the strings, where no such bytes
// come before, those few go a byte at a time.
BN_FORM V held(const char* p) { return load_held(address(p)); }

// One body for both, strcmp's n unbounded: a jump more for strcmp, half the code.
BN_FORM_TARGET BN_STRING_FORM_ATTRIBUTES __attribute__((noinline)) int compare(const char* a, const char* b, size_t n) {
  size_t i = 0;
  if (page_room(address(a)) >= W && page_room(address(b)) >= W) {
    // The first vector of each; then on from a's next aligned address (the bytes before it
    // found equal), so that a's loads are aligned.
    uint32_t m = zeros(zero_at_stop(held(a), load_v(b)));
    if (m != 0) return first_bit(m) < n ? byte_difference(a, b, first_bit(m)) : 0;
    i = W - (address(a) & (W - 1));
  }
  while (i < n) {
    size_t ra = page_room(address(a + i)), rb = page_room(address(b + i));
    size_t room = ra < rb ? ra : rb;
    for (; room >= kBlock && i < n; room -= kBlock, i += kBlock) {
      V t0 = zero_at_stop(held(a + i), load_v(b + i));
      V t1 = zero_at_stop(held(a + i + W), load_v(b + i + W));
      V t2 = zero_at_stop(held(a + i + 2 * W), load_v(b + i + 2 * W));
      V t3 = zero_at_stop(held(a + i + 3 * W), load_v(b + i + 3 * W));
      if (zeros(min_v(min_v(t0, t1), min_v(t2, t3))) != 0) {
        size_t k = locate4(address(a + i), address(a), t0, t1, t2, t3);
        return k < n ? byte_difference(a, b, k) : 0;
      }
    }
    for (; room >= W && i < n; room -= W, i += W) {
      uint32_t m = zeros(zero_at_stop(held(a + i), load_v(b + i)));
      if (m != 0) return i + first_bit(m) < n ? byte_difference(a, b, i + first_bit(m)) : 0;
    }
    if (room == 0 || i >= n) continue;
    if (i + room >= W) {
      size_t from = i + room - W;
      uint32_t m = zeros(zero_at_stop(held(a + from), load_v(b + from)));
      if (m != 0) return from + first_bit(m) < n ? byte_difference(a, b, from + first_bit(m)) : 0;
    } else {
      for (size_t k = i; k < i + room; k++) {
        if (k >= n) return 0;
        if (a[k] != b[k] || a[k] == 0) return byte_difference(a, b, k);
      }
    }
    i += room;
  }
  return 0;
}

// The first vectors here, the rest in the shared body.
BN_FORM int compare_short(const char* a, const char* b, size_t n) {
  if (page_room(address(a)) >= W && page_room(address(b)) >= W) {
    uint32_t m = zeros(zero_at_stop(held(a), load_v(b)));
    if (m != 0) return first_bit(m) < n ? byte_difference(a, b, first_bit(m)) : 0;
  }
  return compare(a, b, n);
}
BN_FORM_TARGET BN_STRING_FORM_ATTRIBUTES int strcmp_form(const char* a, const char* b) { return compare_short(a, b, SIZE_MAX); }
BN_FORM_TARGET BN_STRING_FORM_ATTRIBUTES int strncmp_form(const char* a, const char* b, size_t n) {
  return compare_short(a, b, n);
}

// Copies n < W bytes with loads of the bytes themselves only (the smaller moves overlap).
BN_FORM void copy_short(char* dst, const char* src, size_t n) {
  if (n >= 16) {
    u8x16 x, y;
    __builtin_memcpy(&x, src, 16);
    __builtin_memcpy(&y, src + n - 16, 16);
    __builtin_memcpy(dst, &x, 16);
    __builtin_memcpy(dst + n - 16, &y, 16);
  } else if (n >= 8) {
    uint64_t x, y;
    __builtin_memcpy(&x, src, 8);
    __builtin_memcpy(&y, src + n - 8, 8);
    __builtin_memcpy(dst, &x, 8);
    __builtin_memcpy(dst + n - 8, &y, 8);
  } else if (n >= 4) {
    uint32_t x, y;
    __builtin_memcpy(&x, src, 4);
    __builtin_memcpy(&y, src + n - 4, 4);
    __builtin_memcpy(dst, &x, 4);
    __builtin_memcpy(dst + n - 4, &y, 4);
  } else if (n > 0) {
    char first = src[0], middle = src[n / 2], last = src[n - 1];
    dst[0] = first;
    dst[n / 2] = middle;
    dst[n - 1] = last;
  }
}

// Copies the string's first `end` bytes (its terminator the last), end >= W being whole
// vectors already read: the last W of them, overlapping what was stored before.
BN_FORM size_t finish_copy(char* dst, const char* src, size_t end) {
  if (end >= W) store_v(dst + end - W, load_v(src + end - W));
  else copy_short(dst, src, end);
  return end - 1;
}

// strcpy and stpcpy: the source read as strlen reads it, each vector stored whole until the
// one holding the terminator. Answers the string's length. The loops, past the first vector,
// are one body shared by both.
BN_FORM_TARGET BN_STRING_FORM_ATTRIBUTES __attribute__((noinline)) size_t copy_rest(char* dst, const char* src, Head h) {
  const uintptr_t start = address(src);
  uint32_t m;
  if (h.shift == 0) store_v(dst, h.v);
  else copy_short(dst, src, W - h.shift);
  uintptr_t p = h.next;
  for (; (p & (kBlock - 1)) != 0; p += W) {
    V v = load_held(p);
    m = zeros(v);
    if (m != 0) return finish_copy(dst, src, p - start + first_bit(m) + 1);
    store_v(dst + (p - start), v);
  }
  for (;; p += kBlock) {
    V a = load_held(p), b = load_held(p + W), c = load_held(p + 2 * W), d = load_held(p + 3 * W);
    char* out = dst + (p - start);
    if (zeros(min_v(min_v(a, b), min_v(c, d))) != 0) {
      // The whole vectors before the one holding the terminator, then the last W bytes.
      size_t end = locate4(p, start, a, b, c, d) + 1, at = p - start;
      if (end > at + W) store_v(out, a);
      if (end > at + 2 * W) store_v(out + W, b);
      if (end > at + 3 * W) store_v(out + 2 * W, c);
      return finish_copy(dst, src, end);
    }
    store_v(out, a);
    store_v(out + W, b);
    store_v(out + 2 * W, c);
    store_v(out + 3 * W, d);
  }
}

BN_FORM size_t copy_string(char* dst, const char* src) {
  Head h = head(address(src));
  uint32_t m = zeros(h.v) >> h.shift;
  if (m != 0) return finish_copy(dst, src, first_bit(m) + 1);
  return copy_rest(dst, src, h);
}

BN_FORM_TARGET BN_STRING_FORM_ATTRIBUTES char* strcpy_form(char* dst, const char* src) {
  copy_string(dst, src);
  return dst;
}
BN_FORM_TARGET BN_STRING_FORM_ATTRIBUTES char* stpcpy_form(char* dst, const char* src) {
  return dst + copy_string(dst, src);
}

// Forward copies of bytes that do not overlap, and zeros; both write exactly n bytes.
BN_FORM void copy_bytes(char* dst, const char* src, size_t n) {
  if (n < W) return copy_short(dst, src, n);
  for (size_t i = 0; n - i > W; i += W) store_v(dst + i, load_v(src + i));
  store_v(dst + n - W, load_v(src + n - W));
}
BN_FORM void zero_bytes(char* dst, size_t n) {
  if (n >= W) {
    for (size_t i = 0; n - i > W; i += W) store_v(dst + i, V{});
    store_v(dst + n - W, V{});
    return;
  }
  const uint64_t zero = 0;
  if (W > 16 && n >= 16) {
    const u8x16 z = {};
    __builtin_memcpy(dst, &z, 16);
    __builtin_memcpy(dst + n - 16, &z, 16);
  } else if (n >= 8) {
    __builtin_memcpy(dst, &zero, 8);
    __builtin_memcpy(dst + n - 8, &zero, 8);
  } else if (n >= 4) {
    __builtin_memcpy(dst, &zero, 4);
    __builtin_memcpy(dst + n - 4, &zero, 4);
  } else if (n > 0) {
    dst[0] = 0;
    dst[n / 2] = 0;
    dst[n - 1] = 0;
  }
}

// strncpy: the string's bytes up to n, then zeros up to n. Short copies find the length first;
// longer ones copy as strcpy does, a vector at a time while whole vectors fit below n, and
// answer the bytes of the string copied. (The terminator may be stored with the string: the
// zeros would put it there anyway.)
BN_FORM_TARGET BN_STRING_FORM_ATTRIBUTES __attribute__((noinline)) size_t copy_bounded(char* dst, const char* src, size_t n) {
  const uintptr_t start = address(src);
  Head h = head(start);
  uint32_t m = zeros(h.v) >> h.shift;
  if (m != 0) {
    finish_copy(dst, src, first_bit(m) + 1);  // n >= 2W: the terminator fits
    return first_bit(m);
  }
  if (h.shift == 0) store_v(dst, h.v);
  else copy_short(dst, src, W - h.shift);
  uintptr_t p = h.next;
  for (; p - start + W <= n; p += W) {
    if ((p & (kBlock - 1)) == 0 && p - start + kBlock <= n) {
      V a = load_held(p), b = load_held(p + W), c = load_held(p + 2 * W), d = load_held(p + 3 * W);
      if (zeros(min_v(min_v(a, b), min_v(c, d))) == 0) {
        char* out = dst + (p - start);
        store_v(out, a);
        store_v(out + W, b);
        store_v(out + 2 * W, c);
        store_v(out + 3 * W, d);
        p += kBlock - W;
        continue;
      }
    }
    V v = load_held(p);
    m = zeros(v);
    if (m != 0) {
      size_t length = p - start + first_bit(m);
      finish_copy(dst, src, length + 1);
      return length;
    }
    store_v(dst + (p - start), v);
  }
  // Fewer than W bytes left below n: the terminator among them, or n.
  size_t at = p - start;
  m = at < n ? zeros(load_at(p)) & first_bytes(n - at) : 0;
  size_t length = m != 0 ? at + first_bit(m) : n;
  if (length >= W) store_v(dst + length - W, load_v(src + length - W));
  else copy_short(dst, src, length);
  return length;
}

BN_FORM_TARGET BN_STRING_FORM_ATTRIBUTES char* strncpy_form(char* dst, const char* src, size_t n) {
  size_t length;
  if (n < 2 * W) {
    length = strnlen_form(src, n);
    copy_bytes(dst, src, length);
  } else {
    length = copy_bounded(dst, src, n);
  }
  zero_bytes(dst + length, n - length);
  return dst;
}

#undef BN_FORM
