#include "tests/codec/deflate/reference_inflate.h"

namespace refinflate {

const unsigned kLenBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                               31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
const unsigned kLenExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
const unsigned kDistBase[30] = {1,    2,    3,    4,    5,    7,     9,     13,    17,  25,   33,   49,   65,   97,   129,
                                193,  257,  385,  513,  769,  1025,  1537,  2049,  3073, 4097, 6145, 8193, 12289, 16385, 24577};
const unsigned kDistExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

namespace {

const unsigned kOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

struct Bits {
  const uint8_t* data;
  size_t size;
  size_t pos = 0;
  uint64_t buffer = 0;
  unsigned count = 0;

  bool get(unsigned n, unsigned& v) {
    while (count < n) {
      if (pos == size) return false;
      buffer |= uint64_t{data[pos++]} << count;
      count += 8;
    }
    v = static_cast<unsigned>(buffer & ((uint64_t{1} << n) - 1));
    buffer >>= n;
    count -= n;
    return true;
  }
  void align() {
    buffer >>= count % 8;
    count -= count % 8;
  }
};

struct Code {
  unsigned counts[16] = {};
  std::vector<unsigned> symbols;
  unsigned max_length = 0;
  bool valid = false;
};

bool build(const std::vector<unsigned>& lengths, Code& c, bool allow_empty) {
  c = Code();
  for (unsigned len : lengths) {
    if (len > 15) return false;
    c.counts[len]++;
    if (len > c.max_length) c.max_length = len;
  }
  if (c.counts[0] == lengths.size()) return c.valid = allow_empty;
  long left = 1;
  for (int len = 1; len <= 15; len++) {
    left = 2 * left - static_cast<long>(c.counts[len]);
    if (left < 0) return false;
  }
  for (unsigned len = 1; len <= 15; len++)
    for (size_t s = 0; s < lengths.size(); s++)
      if (lengths[s] == len) c.symbols.push_back(static_cast<unsigned>(s));
  return c.valid = true;
}

bool decode(Bits& b, const Code& c, unsigned& sym) {
  if (c.max_length == 0) return false;
  unsigned code = 0, first = 0, index = 0;
  for (unsigned len = 1; len <= c.max_length; len++) {
    unsigned bit;
    if (!b.get(1, bit)) return false;
    code |= bit;
    if (code < first + c.counts[len]) {
      size_t at = index + (code - first);
      if (at >= c.symbols.size()) return false;
      sym = c.symbols[at];
      return true;
    }
    index += c.counts[len];
    first = (first + c.counts[len]) * 2;
    code *= 2;
  }
  return false;
}

bool block(Bits& b, const Code& lit, const Code& dist, std::vector<uint8_t>& out) {
  if (!lit.valid) return false;
  for (;;) {
    unsigned sym;
    if (!decode(b, lit, sym)) return false;
    if (sym < 256) {
      out.push_back(static_cast<uint8_t>(sym));
    } else if (sym == 256) {
      return true;
    } else if (sym > 285) {
      return false;
    } else {
      unsigned e;
      if (!b.get(kLenExtra[sym - 257], e)) return false;
      unsigned length = kLenBase[sym - 257] + e;
      if (!dist.valid) return false;
      unsigned d;
      if (!decode(b, dist, d)) return false;
      if (d > 29) return false;
      if (!b.get(kDistExtra[d], e)) return false;
      size_t distance = kDistBase[d] + e;
      if (distance > out.size()) return false;
      for (unsigned k = 0; k < length; k++) out.push_back(out[out.size() - distance]);
    }
  }
}

bool dynamic_tables(Bits& b, Code& lit, Code& dist) {
  unsigned hlit, hdist, hclen;
  if (!b.get(5, hlit) || !b.get(5, hdist) || !b.get(4, hclen)) return false;
  unsigned nlit = hlit + 257, ndist = hdist + 1, ncl = hclen + 4;
  std::vector<unsigned> cl(19, 0);
  for (unsigned i = 0; i < ncl; i++)
    if (!b.get(3, cl[kOrder[i]])) return false;
  Code clc;
  if (!build(cl, clc, false)) return false;
  size_t total = nlit + ndist;
  std::vector<unsigned> lengths;
  while (lengths.size() < total) {
    unsigned sym;
    if (!decode(b, clc, sym)) return false;
    unsigned repeat = 0, value = 0, e;
    if (sym < 16) {
      lengths.push_back(sym);
      continue;
    } else if (sym == 16) {
      if (lengths.empty()) return false;
      if (!b.get(2, e)) return false;
      repeat = 3 + e;
      value = lengths.back();
    } else if (sym == 17) {
      if (!b.get(3, e)) return false;
      repeat = 3 + e;
    } else {
      if (!b.get(7, e)) return false;
      repeat = 11 + e;
    }
    for (unsigned k = 0; k < repeat && lengths.size() < total; k++) lengths.push_back(value);
  }
  std::vector<unsigned> l(lengths.begin(), lengths.begin() + nlit);
  std::vector<unsigned> d(lengths.begin() + nlit, lengths.end());
  if (!build(l, lit, false)) return false;
  bool any = false;
  for (unsigned x : d) any = any || x != 0;
  if (!any) {
    dist = Code();
    dist.valid = true;
    return true;
  }
  return build(d, dist, true);
}

bool blocks(Bits& b, std::vector<uint8_t>& out) {
  Code fixed_lit, fixed_dist;
  {
    std::vector<unsigned> l(288);
    for (unsigned s = 0; s < 288; s++) l[s] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
    build(l, fixed_lit, false);
    build(std::vector<unsigned>(32, 5), fixed_dist, false);
  }
  for (;;) {
    unsigned final_block, type;
    if (!b.get(1, final_block) || !b.get(2, type)) return false;
    if (type == 0) {
      b.align();
      unsigned l0, l1, n0, n1;
      if (!b.get(8, l0) || !b.get(8, l1) || !b.get(8, n0) || !b.get(8, n1)) return false;
      unsigned len = l0 | (l1 << 8), nlen = n0 | (n1 << 8);
      if ((len ^ nlen) != 0xFFFF) return false;
      for (unsigned k = 0; k < len; k++) {
        unsigned v;
        if (!b.get(8, v)) return false;
        out.push_back(static_cast<uint8_t>(v));
      }
    } else if (type == 1) {
      if (!block(b, fixed_lit, fixed_dist, out)) return false;
    } else if (type == 2) {
      Code lit, dist;
      if (!dynamic_tables(b, lit, dist) || !block(b, lit, dist, out)) return false;
    } else {
      return false;
    }
    if (final_block) break;
  }
  b.align();
  return true;
}


bool header_ok(const uint8_t* p) {
  return (p[0] & 0x0F) == 8 && (p[1] & 0x20) == 0 && (p[0] * 256u + p[1]) % 31 == 0;
}

uint32_t be32(const uint8_t* p) { return (uint32_t{p[0]} << 24) | (p[1] << 16) | (p[2] << 8) | p[3]; }

}  // namespace

uint32_t adler32_plain(const std::vector<uint8_t>& v) {
  uint32_t a = 1, s = 0;
  for (uint8_t x : v) {
    a = (a + x) % 65521;
    s = (s + a) % 65521;
  }
  return (s << 16) | a;
}

bool inflate_exact(const uint8_t* src, size_t len, std::vector<uint8_t>& out) {
  out.clear();
  if (src == nullptr || len < 6 || !header_ok(src)) return false;
  Bits b{src + 2, len - 6};
  if (!blocks(b, out)) return false;
  if (b.count != 0 || b.pos != b.size) return false;
  return be32(src + len - 4) == adler32_plain(out);
}

bool inflate_prefix(const uint8_t* src, size_t len, std::vector<uint8_t>& out, size_t& stream_length) {
  out.clear();
  stream_length = 0;
  if (src == nullptr || len < 2 || !header_ok(src)) return false;
  Bits b{src + 2, len - 2};
  if (!blocks(b, out)) return false;
  if (b.count != 0 || b.size - b.pos < 4) return false;
  if (be32(src + 2 + b.pos) != adler32_plain(out)) return false;
  stream_length = 2 + b.pos + 4;
  return true;
}

}  // namespace refinflate
