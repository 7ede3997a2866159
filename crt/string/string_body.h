// One form of the string functions (see string_forms.cpp). No include guard: included once per
// form inside the form's namespace, with BN_FORM_TARGET and these defined:
//   V                 the register type, W = sizeof(V) bytes (16, 32 or 64)
//   Mask              an unsigned integer with a bit for each byte of a V
//   zeros(V)          the bits of the zero bytes
//   matches(V, V)     the bits of the bytes equal in both
//   any_match4(a, b, c, d, cv)  whether any byte of the four vectors is cv's
//   stop_bits(a, b)   the bits of the bytes where a and b differ or a's is zero
//   copy_short(dst, src, n), zero_short(dst, n), first_difference_short(x, y, n)
//                     for n < W: the copy, the zeros, and the offset of the first byte
//                     that differs (n for none), touching only the n bytes
//
// The reads: a vector is read either where it lies inside one page (its page offset checked)
// or at an address aligned to its size, which cannot cross a page; blocks of four vectors are
// read at a multiple of their size. So no read crosses into a page that the string's own bytes
// (up to its terminator, or up to the length) do not reach.
//
// The scans all take one shape: the first vector read at the string's start (so one load and
// no set-up answers a short string), the next few aligned vectors one at a time, each with its
// own exit (strings of a few vectors, before any loop), then blocks of four vectors. Each
// function is whole in itself: on the machines measured a call inside a form (to a body that
// two forms share) cost more than the work of a short string.

constexpr size_t W = sizeof(V);
constexpr uintptr_t kPage = 4096;
constexpr uintptr_t kBlock = 4 * W;  // the bytes of one pass of the unrolled loops
constexpr unsigned kSingles = 4;     // vectors after the first read one at a time
constexpr Mask kAllBits = static_cast<Mask>(SIZE_MAX >> (64 - W));  // a bit each byte

#define BN_FORM BN_FORM_TARGET BN_INLINE BN_STRING_FORM_ATTRIBUTES

BN_FORM V load_at(uintptr_t a) {
  V v;
  __builtin_memcpy(&v, reinterpret_cast<const void*>(a), W);
  return v;
}
BN_FORM V load_v(const void* p) { return load_at(reinterpret_cast<uintptr_t>(p)); }
// A load kept in a register: a vector used twice is otherwise read twice, the compiler folding
// the load into each instruction, which doubles the loop's loads. (Not in the blocks of four
// that are stored or searched twice: there the compiler keeps them in registers anyway, and
// held it copies each between registers once more.)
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
// Zero exactly where the strings differ or a's terminator is: for one vector of each, and for
// the next vector after t, over both (the form's compare selects straight from its mask).
BN_FORM V first_stop(V a, V b) { return a == b ? a : V{}; }
BN_FORM V next_stop(V t, V a, V b) { return a == b ? min_v(t, a) : V{}; }

BN_FORM uintptr_t address(const void* p) { return reinterpret_cast<uintptr_t>(p); }
BN_FORM uintptr_t align_down(uintptr_t a) { return a & ~static_cast<uintptr_t>(W - 1); }
// Bytes from a to the end of its page.
BN_FORM size_t page_room(uintptr_t a) { return kPage - (a & (kPage - 1)); }
// Whether a vector read at a would reach into the next page.
BN_FORM bool crosses_page(uintptr_t a) { return (a & (kPage - 1)) > kPage - W; }
BN_FORM unsigned first_bit(uint64_t m) { return static_cast<unsigned>(__builtin_ctzll(m)); }
BN_FORM unsigned last_bit(uint64_t m) { return 63u - static_cast<unsigned>(__builtin_clzll(m)); }
// The bits of the first n bytes of a vector, n < W.
BN_FORM Mask first_bytes(size_t n) { return (static_cast<Mask>(1) << n) - 1; }
// The bits up to and including m's lowest set one (m != 0).
BN_FORM Mask through_first(Mask m) { return m ^ (m - 1); }

// What a scan looks for. Each reads the vector at an address and gives the bits of the bytes
// sought there (`bits`), or says whether a block of four vectors holds one (`block`).
struct Terminator {
  BN_FORM Mask bits(uintptr_t a) const { return zeros(load_at(a)); }
  BN_FORM bool block(uintptr_t p) const {
    return zeros(min_v(min_v(load_at(p), load_at(p + W)), min_v(load_at(p + 2 * W), load_at(p + 3 * W)))) != 0;
  }
};
struct ByteOrTerminator {  // strchr: c, or the end of the string
  V c;
  // Zero where the byte is c or the terminator.
  BN_FORM V marks(uintptr_t a) const {
    V v = load_held(a);
    V t = min_v(v ^ c, v);
    // Kept whole: left free, the compiler spreads the minimum over all eight values of a
    // block in an order that runs the loop a fifth slower.
    __asm__("" : "+x"(t));
    return t;
  }
  BN_FORM Mask bits(uintptr_t a) const { return zeros(marks(a)); }
  BN_FORM bool block(uintptr_t p) const {
    return zeros(min_v(min_v(marks(p), marks(p + W)), min_v(marks(p + 2 * W), marks(p + 3 * W)))) != 0;
  }
};
struct Byte {  // memchr
  V c;
  BN_FORM Mask bits(uintptr_t a) const { return matches(load_at(a), c); }
  BN_FORM bool block(uintptr_t p) const { return any_match4(load_at(p), load_at(p + W), load_at(p + 2 * W), load_at(p + 3 * W), c); }
};

// The bits of two vectors in one word, the first in the low half (W <= 32).
BN_FORM uint64_t pair(Mask lo, Mask hi) { return lo | static_cast<uint64_t>(hi) << (W % 64); }

// The offset of the first set bit of four vectors' masks, the first mask for the lowest
// address (one is set): in one word below 64-byte vectors, else the first set mask chosen
// without a branch.
BN_FORM size_t first_of4(Mask m0, Mask m1, Mask m2, Mask m3) {
  if (W <= 16) return first_bit(pair(m0, m1) | pair(m2, m3) << (2 * W % 64));
  if (W <= 32) {
    const uint64_t low = pair(m0, m1);
    return low != 0 ? first_bit(low) : 2 * W + first_bit(pair(m2, m3));
  }
  Mask m = m3;
  size_t i = 3 * W;
  if (m2 != 0) m = m2, i = 2 * W;
  if (m1 != 0) m = m1, i = W;
  if (m0 != 0) m = m0, i = 0;
  return i + first_bit(m);
}

// The offset from p of the first byte sought of the block of four vectors at p (one has one).
template <typename Mark>
BN_FORM size_t locate4(uintptr_t p, Mark mark) {
  return first_of4(mark.bits(p), mark.bits(p + W), mark.bits(p + 2 * W), mark.bits(p + 3 * W));
}

// The first vector of a scan: the bits of the bytes sought from start on, bit 0 for start. Read at start
// unless that vector would reach into the next page; then the aligned one holding start.
template <typename Mark>
BN_FORM Mask first_marks(uintptr_t start, Mark mark) {
  if (__builtin_expect(!crosses_page(start), 1)) return mark.bits(start);
  return mark.bits(align_down(start)) >> (start & (W - 1));
}

// The offset from start of the first byte sought; one must come.
template <typename Mark>
BN_FORM size_t scan(uintptr_t start, Mark mark) {
  Mask m = first_marks(start, mark);
  if (m != 0) return first_bit(m);
  uintptr_t p = align_down(start) + W;
#pragma GCC unroll 4
  for (unsigned k = 0; k < kSingles; k++, p += W) {
    m = mark.bits(p);
    if (m != 0) return p - start + first_bit(m);
  }
  // The first block starts at or before p, among the bytes already examined.
  for (p &= ~(kBlock - 1); !mark.block(p); p += kBlock) {
  }
  return p - start + locate4(p, mark);
}

// The same within the n bytes from start (n > 0): the offset, or n when none is there.
template <typename Mark>
BN_FORM size_t scan_bounded(uintptr_t start, size_t n, Mark mark) {
  Mask m = first_marks(start, mark);
  if (m != 0) return first_bit(m) < n ? first_bit(m) : n;
  uintptr_t p = align_down(start) + W;
  const size_t done = p - start;
  if (n <= done) return n;
  if (n - done > kSingles * W) {
#pragma GCC unroll 4
    for (unsigned k = 0; k < kSingles; k++, p += W) {
      m = mark.bits(p);
      if (m != 0) return p - start + first_bit(m);
    }
    if (W < 64) {
      for (p &= ~(kBlock - 1); p - start < n; p += kBlock) {
        if (mark.block(p)) {
          const size_t k = p - start + locate4(p, mark);
          return k < n ? k : n;
        }
      }
      return n;
    }
    // With 64-byte vectors: whole blocks while one fits below n; then the vectors of the last
    // bytes, fewer than a block's, one at a time (a whole block past n would be read and
    // searched for them). The same shape slowed the 32-byte form's loop.
    for (p &= ~(kBlock - 1); p - start + kBlock <= n; p += kBlock) {
      if (mark.block(p)) return p - start + locate4(p, mark);
    }
    for (; p - start < n; p += W) {
      m = mark.bits(p);
      if (m != 0) return p - start + first_bit(m) < n ? p - start + first_bit(m) : n;
    }
    return n;
  }
  // At most four vectors before n.
#pragma GCC unroll 4
  for (unsigned k = 0; k < kSingles; k++, p += W) {
    if (p - start >= n) break;
    m = mark.bits(p);
    if (m != 0) return p - start + first_bit(m) < n ? p - start + first_bit(m) : n;
  }
  return n;
}

// strlen: the offset of the terminator. strnlen: the same, or max when it comes later.
BN_FORM_TARGET BN_STRING_FORM_ATTRIBUTES size_t strlen_form(const char* s) { return scan(address(s), Terminator{}); }

BN_FORM_TARGET BN_STRING_FORM_ATTRIBUTES size_t strnlen_form(const char* s, size_t max) {
  return max == 0 ? 0 : scan_bounded(address(s), max, Terminator{});
}

// strchr: the first byte that is c or the terminator, answered when it is c (c == 0 finds the
// terminator).
BN_FORM_TARGET BN_STRING_FORM_ATTRIBUTES char* strchr_form(const char* s, int c) {
  const uint8_t ch = static_cast<uint8_t>(c);
  const size_t n = scan(address(s), ByteOrTerminator{splat_v(ch)});
  return static_cast<uint8_t>(s[n]) == ch ? const_cast<char*>(s + n) : nullptr;
}

// memchr: the first c in the n bytes.
BN_FORM_TARGET BN_STRING_FORM_ATTRIBUTES void* memchr_form(const void* s, int c, size_t n) {
  if (n == 0) return nullptr;
  const size_t k = scan_bounded(address(s), n, Byte{splat_v(static_cast<uint8_t>(c))});
  return k < n ? const_cast<char*>(static_cast<const char*>(s) + k) : nullptr;
}

// strrchr: the last c before the terminator. The scan notes where the last c was seen: its
// vector and bits among the single vectors, or the last block of four holding one; the
// terminator's block is searched, then the block noted, then the vector.
BN_FORM_TARGET BN_STRING_FORM_ATTRIBUTES char* strrchr_form(const char* s, int c) {
  const uintptr_t start = address(s);
  const uint8_t ch = static_cast<uint8_t>(c);
  if (ch == 0) return const_cast<char*>(s + scan(start, Terminator{}));
  const V cv = splat_v(ch);
  Mask z, m;
  if (__builtin_expect(!crosses_page(start), 1)) {
    V v = load_held(start);
    z = zeros(v);
    m = matches(v, cv);
  } else {
    V v = load_held(align_down(start));
    z = zeros(v) >> (start & (W - 1));
    m = matches(v, cv) >> (start & (W - 1));
  }
  if (z != 0) {
    m &= through_first(z);
    return m != 0 ? const_cast<char*>(s + last_bit(m)) : nullptr;
  }
  uintptr_t seen = start;  // the vector of the last c seen outside blocks, and its bits
  Mask seen_bits = m;
  uintptr_t p = align_down(start) + W;
#pragma GCC unroll 4
  for (unsigned k = 0; k < kSingles; k++, p += W) {
    V v = load_held(p);
    z = zeros(v);
    m = matches(v, cv);
    if (z != 0) {
      m &= through_first(z);
      if (m != 0) return reinterpret_cast<char*>(p + last_bit(m));
      return seen_bits != 0 ? reinterpret_cast<char*>(seen + last_bit(seen_bits)) : nullptr;
    }
    if (m != 0) {
      seen = p;
      seen_bits = m;
    }
  }
  uintptr_t block = 0;  // the last block of four vectors holding a c, 0 for none
  for (p &= ~(kBlock - 1);; p += kBlock) {
    V a = load_at(p), b = load_at(p + W), d0 = load_at(p + 2 * W), d1 = load_at(p + 3 * W);
    if (zeros(min_v(min_v(a, b), min_v(d0, d1))) != 0) break;
    if (any_match4(a, b, d0, d1, cv)) block = p;
  }
  // The terminator's block: its vectors up to the terminator's, the last c first.
  uintptr_t q = p;
  for (; (z = zeros(load_at(q))) == 0; q += W) {
  }
  m = matches(load_at(q), cv) & through_first(z);
  for (;;) {
    if (m != 0) return reinterpret_cast<char*>(q + last_bit(m));
    if (q == p) break;
    q -= W;
    m = matches(load_at(q), cv);
  }
  if (block != 0) {
    for (q = block + 3 * W;; q -= W) {
      m = matches(load_at(q), cv);
      if (m != 0) return reinterpret_cast<char*>(q + last_bit(m));
    }
  }
  return seen_bits != 0 ? reinterpret_cast<char*>(seen + last_bit(seen_bits)) : nullptr;
}

// memrchr: the last c in the n bytes, the same shape backward from the end: the vector ending
// there, single aligned vectors down, then blocks of four wholly inside the bytes, then the
// vectors left, the one holding s without its bits before s.
BN_FORM_TARGET BN_STRING_FORM_ATTRIBUTES void* memrchr_form(const void* s, int c, size_t n) {
  const uintptr_t start = address(s);
  if (n == 0) return nullptr;
  const V cv = splat_v(static_cast<uint8_t>(c));
  const uintptr_t end = start + n;
  if (n <= W) {
    // One vector: from s where its page has room, else the one ending at the end, inside the
    // last byte's page; either way only the bits of the n bytes kept.
    Mask m = 0;
    if (__builtin_expect(!crosses_page(start), 1)) {
      m = matches(load_at(start), cv) & (kAllBits >> (W - n));
    } else if (!crosses_page(end - W)) {
      m = matches(load_at(end - W), cv) >> (W - n);
    } else {
      goto general;
    }
    return m != 0 ? reinterpret_cast<void*>(start + last_bit(m)) : nullptr;
  }
general:
  uintptr_t p = align_down(end - 1);  // the aligned vector of the last byte
  Mask m = matches(load_at(p), cv);
  if (end - p < W) m &= first_bytes(end - p);
#pragma GCC unroll 5
  for (unsigned k = 0; k <= kSingles; k++) {
    if (k != 0) {
      p -= W;
      m = matches(load_at(p), cv);
    }
    if (p <= start) {
      m &= ~first_bytes(start - p);
      return m != 0 ? reinterpret_cast<void*>(p + last_bit(m)) : nullptr;
    }
    if (m != 0) return reinterpret_cast<void*>(p + last_bit(m));
  }
  // Blocks end at a multiple of their size, at or above p, among the bytes already examined.
  uintptr_t top = (p + kBlock - 1) & ~(kBlock - 1);
  for (; top - start >= kBlock; top -= kBlock) {
    const uintptr_t q = top - kBlock;
    if (any_match4(load_at(q), load_at(q + W), load_at(q + 2 * W), load_at(q + 3 * W), cv)) {
      for (p = q + 3 * W;; p -= W) {
        m = matches(load_at(p), cv);
        if (m != 0) return reinterpret_cast<void*>(p + last_bit(m));
      }
    }
  }
  for (p = top; p > start;) {
    p -= W;
    m = matches(load_at(p), cv);
    if (p <= start) m &= ~first_bytes(start - p);
    if (m != 0) return reinterpret_cast<void*>(p + last_bit(m));
  }
  return nullptr;
}

// memcmp: for n >= W, whole vectors inside the n bytes: the first and last one, or the first
// and last two (overlapping the ones before); past four, blocks of four from x's first aligned
// address, and the last four. Fewer than W bytes go to the form's short compare.
BN_FORM int byte_difference(const void* a, const void* b, size_t i) {
  return static_cast<int>(static_cast<const uint8_t*>(a)[i]) - static_cast<int>(static_cast<const uint8_t*>(b)[i]);
}
// A bit for each byte where the vectors at x and y differ.
BN_FORM Mask differ(const char* x, const char* y) { return ~matches(load_v(x), load_v(y)) & kAllBits; }
// The xor of the vectors at x + i and y + i: zero where they are equal.
BN_FORM V difference_at(const char* x, const char* y, size_t i) { return load_v(x + i) ^ load_v(y + i); }

// The vectors at offsets i0 < i1 < i2 < i3 compared: 0, or the difference at the first unequal
// byte (the four differences tested as one).
BN_FORM int compare4(const char* x, const char* y, size_t i0, size_t i1, size_t i2, size_t i3) {
  const V d0 = difference_at(x, y, i0), d1 = difference_at(x, y, i1);
  const V d2 = difference_at(x, y, i2), d3 = difference_at(x, y, i3);
  if (__builtin_expect(zeros((d0 | d1) | (d2 | d3)) == kAllBits, 1)) return 0;
  const size_t at[4] = {i0, i1, i2, i3};
  for (size_t k = 0;; k++) {
    const Mask m = ~zeros(difference_at(x, y, at[k])) & kAllBits;
    if (m != 0 || k == 3) return byte_difference(x, y, at[k] + first_bit(m));
  }
}

BN_FORM_TARGET BN_STRING_FORM_ATTRIBUTES int memcmp_form(const void* a, const void* b, size_t n) {
  const char* x = static_cast<const char*>(a);
  const char* y = static_cast<const char*>(b);
  if (n < W) {
    const size_t i = first_difference_short(x, y, n);
    if (__builtin_expect(i >= n, 1)) return 0;
    return byte_difference(x, y, i);
  }
  if (n <= 4 * W) {
    if (n > 2 * W) return compare4(x, y, 0, W, n - 2 * W, n - W);
    Mask m = differ(x, y);
    if (m != 0) return byte_difference(x, y, first_bit(m));
    m = differ(x + n - W, y + n - W);
    return m != 0 ? byte_difference(x, y, n - W + first_bit(m)) : 0;
  }
  // The first vector, blocks from x's next aligned address (the bytes before it compared), then
  // the last four vectors, overlapping the last block.
  const Mask m = differ(x, y);
  if (m != 0) return byte_difference(x, y, first_bit(m));
  size_t i = W - (address(x) & (W - 1));
  for (; n - i > kBlock; i += kBlock) {
    const int d = compare4(x, y, i, i + W, i + 2 * W, i + 3 * W);
    if (d != 0) return d;
  }
  return compare4(x, y, n - 4 * W, n - 3 * W, n - 2 * W, n - W);
}

// strcmp and strncmp: unaligned vectors of both strings while both pages have room for them.
// Near a page end, the vector that ends there is read instead: it repeats bytes already found
// equal, so only its last bytes are new; at the very start of the strings, where no such bytes
// come before, those few go a byte at a time.
BN_FORM V held(const char* p) { return load_held(address(p)); }
BN_FORM Mask stops(const char* a, const char* b) { return stop_bits(load_v(a), load_v(b)); }

// The strings compared from i on, where the bytes before i are equal and not the end.
BN_FORM int compare_from(const char* a, const char* b, size_t n, size_t i) {
  while (i < n) {
    size_t ra = page_room(address(a + i)), rb = page_room(address(b + i));
    size_t room = ra < rb ? ra : rb;
    for (; room >= kBlock && i < n; room -= kBlock, i += kBlock) {
      V t = first_stop(held(a + i), load_v(b + i));
      t = next_stop(t, held(a + i + W), load_v(b + i + W));
      t = next_stop(t, held(a + i + 2 * W), load_v(b + i + 2 * W));
      t = next_stop(t, held(a + i + 3 * W), load_v(b + i + 3 * W));
      if (zeros(t) != 0) {
        const size_t k = i + first_of4(stops(a + i, b + i), stops(a + i + W, b + i + W), stops(a + i + 2 * W, b + i + 2 * W),
                                       stops(a + i + 3 * W, b + i + 3 * W));
        return k < n ? byte_difference(a, b, k) : 0;
      }
    }
    for (; room >= W && i < n; room -= W, i += W) {
      const Mask m = stops(a + i, b + i);
      if (m != 0) return i + first_bit(m) < n ? byte_difference(a, b, i + first_bit(m)) : 0;
    }
    if (room == 0 || i >= n) continue;
    if (i + room >= W) {
      const size_t from = i + room - W;
      const Mask m = stops(a + from, b + from);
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

// compare_from where a page ends among the first vectors (rare): out of line, one copy for
// strcmp and strncmp, so that their common paths stay short.
__attribute__((noinline)) BN_FORM_TARGET BN_STRING_FORM_ATTRIBUTES int compare_near_page_end(const char* a, const char* b,
                                                                                           size_t n, size_t i) {
  return compare_from(a, b, n, i);
}

// The first vectors one at a time while both pages have room for them; the rest from a's next
// aligned address on (the bytes before it found equal), so that a's loads there are aligned.
BN_FORM int compare_strings(const char* a, const char* b, size_t n) {
  if (n == 0) return 0;
  // At most the room left in either page: the page offset of a | b is at least each one's.
  const size_t room = page_room(address(a) | address(b));
  if (__builtin_expect(room >= W, 1)) {
    // The first vector's exit laid out straight on: short strings end there.
    const Mask m = stops(a, b);
    if (__builtin_expect(m != 0, 1)) return first_bit(m) < n ? byte_difference(a, b, first_bit(m)) : 0;
    if (n <= W) return 0;
  } else {
    return compare_near_page_end(a, b, n, 0);
  }
#pragma GCC unroll 4
  for (size_t i = W; i <= kSingles * W; i += W) {
    if (__builtin_expect(room < i + W, 0)) return compare_near_page_end(a, b, n, i);
    const Mask m = stops(a + i, b + i);
    if (m != 0) return i + first_bit(m) < n ? byte_difference(a, b, i + first_bit(m)) : 0;
    if (n <= i + W) return 0;
  }
  return compare_from(a, b, n, (kSingles + 1) * W - (address(a) & (W - 1)));
}
BN_FORM_TARGET BN_STRING_FORM_ATTRIBUTES int strcmp_form(const char* a, const char* b) { return compare_strings(a, b, SIZE_MAX); }
BN_FORM_TARGET BN_STRING_FORM_ATTRIBUTES int strncmp_form(const char* a, const char* b, size_t n) {
  return compare_strings(a, b, n);
}

// Copies the string's first `end` bytes (its terminator the last), where the vectors up to
// the terminator's have been read and those before it stored: the last W bytes, overlapping
// what was stored (or, below W, the bytes themselves). Answers the string's length.
BN_FORM size_t finish_copy(char* dst, const char* src, size_t end) {
  if (end >= W) store_v(dst + end - W, load_v(src + end - W));
  else copy_short(dst, src, end);
  return end - 1;
}

// The first vector of a copy: stored when it holds no terminator (all its bytes, or, near a
// page end, those from src on). Answers the bits of its zero bytes, from src on.
BN_FORM Mask copy_first(char* dst, const char* src) {
  const uintptr_t start = address(src);
  if (__builtin_expect(!crosses_page(start), 1)) {
    const V v = load_held(start);
    const Mask m = zeros(v);
    if (m == 0) store_v(dst, v);
    return m;
  }
  const unsigned shift = static_cast<unsigned>(start & (W - 1));
  const Mask m = zeros(load_at(align_down(start))) >> shift;
  if (m == 0) copy_short(dst, src, W - shift);
  return m;
}

// strcpy and stpcpy: the source read as strlen reads it, each vector stored whole until the
// one holding the terminator. Answers the string's length. Past the first vector: the vector
// at p is the next to read (aligned), those before it stored.
BN_FORM size_t copy_from(char* dst, const char* src, uintptr_t p) {
  const uintptr_t start = address(src);
  const uintptr_t to = address(dst) - start;  // from a source address to its destination
  Mask m;
#pragma GCC unroll 4
  for (unsigned k = 0; k < kSingles; k++, p += W) {
    V v = load_held(p);
    m = zeros(v);
    if (m != 0) return finish_copy(dst, src, p - start + first_bit(m) + 1);
    store_v(reinterpret_cast<char*>(p + to), v);
  }
  for (p &= ~(kBlock - 1);; p += kBlock) {
    V a = load_at(p), b = load_at(p + W), c = load_at(p + 2 * W), d = load_at(p + 3 * W);
    char* out = reinterpret_cast<char*>(p + to);
    if (zeros(min_v(min_v(a, b), min_v(c, d))) != 0) {
      // The whole vectors before the one holding the terminator, then the last W bytes.
      const size_t end = p - start + locate4(p, Terminator{}) + 1, at = p - start;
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

// The same with the blocks stored aligned to dst, for strcat's 64-byte form: there the next
// call's first read of dst (over a byte or a terminator just stored) waits until every store
// before it is written out, and a store across two cache lines takes two writes. (With 16- and
// 32-byte vectors the second, unaligned read of each vector costs more than that wait.) The terminator is sought
// in aligned blocks of the source as above; the vectors stored are read `back` bytes before
// each, at bytes found to be the string's (those before the block are stored again).
BN_FORM size_t copy_from_aligning(char* dst, const char* src, uintptr_t p) {
  const uintptr_t start = address(src);
  const uintptr_t to = address(dst) - start;
  Mask m;
#pragma GCC unroll 4
  for (unsigned k = 0; k < kSingles; k++, p += W) {
    V v = load_held(p);
    m = zeros(v);
    if (m != 0) return finish_copy(dst, src, p - start + first_bit(m) + 1);
    store_v(reinterpret_cast<char*>(p + to), v);
  }
  p &= ~(kBlock - 1);
  const size_t back = (p + to) & (W - 1);
  for (;; p += kBlock) {
    const uintptr_t q = p - back;
    char* out = reinterpret_cast<char*>(q + to);
    if (Terminator{}.block(p)) {
      // The whole vectors from q before the one holding the terminator, then the last W bytes.
      const size_t end = p - start + locate4(p, Terminator{}) + 1, at = q - start;
#pragma GCC unroll 4
      for (unsigned k = 1; k <= 4; k++) {
        if (end > at + k * W) store_v(out + (k - 1) * W, load_at(q + (k - 1) * W));
      }
      return finish_copy(dst, src, end);
    }
    V a = load_at(q), b = load_at(q + W), c = load_at(q + 2 * W), d = load_at(q + 3 * W);
    store_v(out, a);
    store_v(out + W, b);
    store_v(out + 2 * W, c);
    store_v(out + 3 * W, d);
  }
}

BN_FORM size_t copy_string(char* dst, const char* src) {
  const Mask m = copy_first(dst, src);
  if (m != 0) return finish_copy(dst, src, first_bit(m) + 1);
  return copy_from(dst, src, align_down(address(src)) + W);
}

BN_FORM_TARGET BN_STRING_FORM_ATTRIBUTES char* strcpy_form(char* dst, const char* src) {
  copy_string(dst, src);
  return dst;
}
BN_FORM_TARGET BN_STRING_FORM_ATTRIBUTES char* stpcpy_form(char* dst, const char* src) {
  return dst + copy_string(dst, src);
}
// strcat: strcpy at dst's terminator (the 64-byte form's blocks stored aligned).
BN_FORM_TARGET BN_STRING_FORM_ATTRIBUTES char* strcat_form(char* dst, const char* src) {
  // An empty dst (the buffer just cleared, as strcat is often started) is seen by a byte read,
  // which the clearing store hands on: a vector read over that store waits until it is written.
  char* end = dst[0] == 0 ? dst : dst + strlen_form(dst);
  if (W != 64) {
    stpcpy_form(end, src);  // a call: the copy's body is a kilobyte
    return dst;
  }
  const Mask m = copy_first(end, src);
  if (m != 0) finish_copy(end, src, first_bit(m) + 1);
  else copy_from_aligning(end, src, align_down(address(src)) + W);
  return dst;
}

// Forward copies of bytes that do not overlap, and zeros; both write exactly n bytes.
BN_FORM void copy_bytes(char* dst, const char* src, size_t n) {
  if (n < W) return copy_short(dst, src, n);
  for (size_t i = 0; n - i > W; i += W) store_v(dst + i, load_v(src + i));
  store_v(dst + n - W, load_v(src + n - W));
}
BN_FORM void zero_bytes(char* dst, size_t n) {
  if (n < W) return zero_short(dst, n);
  for (size_t i = 0; n - i > W; i += W) store_v(dst + i, V{});
  store_v(dst + n - W, V{});
}

// strncpy: the string's bytes up to n, then zeros up to n. Short copies find the length first;
// longer ones copy as strcpy does, a vector at a time while whole vectors fit below n, and
// answer the bytes of the string copied. (The terminator may be stored with the string: the
// zeros would put it there anyway.)
BN_FORM size_t copy_bounded(char* dst, const char* src, size_t n) {
  const uintptr_t start = address(src);
  Mask m = copy_first(dst, src);
  if (m != 0) return finish_copy(dst, src, first_bit(m) + 1);  // n >= 2W: the terminator fits
  uintptr_t p = align_down(start) + W;
  // Vectors one at a time, then blocks, then vectors again, while each fits below n.
  for (unsigned k = 0; k < kSingles && p - start + W <= n; k++, p += W) {
    V v = load_held(p);
    m = zeros(v);
    if (m != 0) return finish_copy(dst, src, p - start + first_bit(m) + 1);
    store_v(dst + (p - start), v);
  }
  if (p - start + W <= n) {
    for (p &= ~(kBlock - 1); p - start + kBlock <= n; p += kBlock) {
      V a = load_at(p), b = load_at(p + W), c = load_at(p + 2 * W), d = load_at(p + 3 * W);
      if (zeros(min_v(min_v(a, b), min_v(c, d))) != 0) break;
      char* out = dst + (p - start);
      store_v(out, a);
      store_v(out + W, b);
      store_v(out + 2 * W, c);
      store_v(out + 3 * W, d);
    }
    for (; p - start + W <= n; p += W) {
      V v = load_held(p);
      m = zeros(v);
      if (m != 0) return finish_copy(dst, src, p - start + first_bit(m) + 1);
      store_v(dst + (p - start), v);
    }
  }
  // Fewer than W bytes left below n: the terminator among them, or n.
  const size_t at = p - start;
  m = at < n ? zeros(load_at(p)) & first_bytes(n - at) : 0;
  const size_t length = m != 0 ? at + first_bit(m) : n;
  if (length >= W) store_v(dst + length - W, load_v(src + length - W));
  else copy_short(dst, src, length);
  return length;
}

BN_FORM_TARGET BN_STRING_FORM_ATTRIBUTES char* strncpy_form(char* dst, const char* src, size_t n) {
  size_t length;
  if (n < 2 * W) {
    length = n == 0 ? 0 : scan_bounded(address(src), n, Terminator{});
    copy_bytes(dst, src, length);
  } else {
    length = copy_bounded(dst, src, n);
  }
  zero_bytes(dst + length, n - length);
  return dst;
}

#undef BN_FORM
