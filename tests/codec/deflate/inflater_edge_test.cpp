// Hand-built streams for the rules of the zlib wrapper and the deflate blocks.
#include <string>
#include <vector>

#include "codec/deflate/inflate_parts.h"
#include "tests/codec/deflate/deflate_test_util.h"
#include "tests/codec/deflate/reference_inflate.h"
#include "tests/support/test_support.h"

namespace {

using namespace deflatetest;
using bn::png::Inflater;

std::vector<uint8_t> bytes_of(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// A zlib header with the given CMF and FDICT bit and the FCHECK that makes it a multiple of 31.
std::vector<uint8_t> header(uint8_t cmf, bool fdict) {
  uint8_t flg = fdict ? 0x20 : 0;
  flg = static_cast<uint8_t>(flg + (31 - (cmf * 256 + flg) % 31) % 31);
  return {cmf, flg};
}

std::vector<uint8_t> empty_stored_block() { return {0x01, 0x00, 0x00, 0xFF, 0xFF}; }

std::vector<uint8_t> with_header(std::vector<uint8_t> head, const std::vector<uint8_t>& deflate, uint32_t trailer) {
  head.insert(head.end(), deflate.begin(), deflate.end());
  for (int i = 3; i >= 0; i--) head.push_back(static_cast<uint8_t>(trailer >> (8 * i)));
  return head;
}

// Fixed block: literals of text, then optionally one match.
std::vector<uint8_t> fixed_block(const std::string& text, unsigned length_symbol = 0, unsigned length_extra_bits = 0,
                                 unsigned length_extra = 0, unsigned dist_symbol = 0, unsigned dist_extra_bits = 0,
                                 unsigned dist_extra = 0) {
  BitWriter w;
  w.put(1, 1);
  w.put(1, 2);
  for (char c : text) w.fixed_literal(static_cast<uint8_t>(c));
  if (length_symbol) {
    w.fixed_literal(length_symbol);
    w.put(length_extra, length_extra_bits);
    w.fixed_distance(dist_symbol);
    w.put(dist_extra, dist_extra_bits);
  }
  w.fixed_literal(256);
  w.align();
  return w.bytes;
}

// Dynamic block from literal/length and distance lengths, coding the given symbols (each a
// literal/length symbol, or for a length symbol a triple length-symbol, length-extra,
// distance-symbol with no extra bits used here).
struct DynSym {
  unsigned sym;
  unsigned dist = 0;
};
std::vector<uint8_t> dynamic_block(const std::vector<unsigned>& lit, const std::vector<unsigned>& dist,
                                   const std::vector<ClOp>& ops, const std::vector<DynSym>& body) {
  BitWriter w;
  put_dynamic_header(w, true, static_cast<unsigned>(lit.size()), static_cast<unsigned>(dist.size()), ops);
  std::vector<uint32_t> lc = canonical_codes(lit);
  std::vector<uint32_t> dc = canonical_codes(dist);
  for (const DynSym& s : body) {
    w.put_code(lc[s.sym], lit[s.sym]);
    if (s.sym > 256) w.put_code(dc[s.dist], dist[s.dist]);
  }
  w.align();
  return w.bytes;
}

std::vector<ClOp> ops_for(const std::vector<unsigned>& lit, const std::vector<unsigned>& dist) {
  std::vector<unsigned> all = lit;
  all.insert(all.end(), dist.begin(), dist.end());
  return plain_ops(all);
}

struct Case {
  const char* name;
  std::vector<uint8_t> stream;
  bool ok;
  std::vector<uint8_t> out;
};

std::vector<Case> cases() {
  std::vector<Case> c;
  const std::vector<uint8_t> none;
  auto z = [](const std::vector<uint8_t>& d, const std::vector<uint8_t>& content) { return zlib_wrap(d, content); };

  c.push_back({"empty input", {}, false, none});
  c.push_back({"five bytes", {0x78, 0x01, 0, 0, 1}, false, none});
  c.push_back({"six bytes", {0x78, 0x01, 0, 0, 0, 1}, false, none});
  c.push_back({"empty stored block", z(empty_stored_block(), none), true, none});
  c.push_back({"empty stored block, trailer 0", zlib_wrap(empty_stored_block(), 0u), false, none});
  c.push_back({"CM 7", with_header(header(0x77, false), empty_stored_block(), 1), false, none});
  c.push_back({"CM 15", with_header(header(0x7F, false), empty_stored_block(), 1), false, none});
  c.push_back({"FDICT", with_header(header(0x78, true), empty_stored_block(), 1), false, none});
  c.push_back({"not a multiple of 31", with_header({0x78, 0x02}, empty_stored_block(), 1), false, none});
  c.push_back({"window bits 8", with_header(header(0x88, false), empty_stored_block(), 1), true, none});
  c.push_back({"window bits 15", with_header(header(0xF8, false), empty_stored_block(), 1), true, none});
  c.push_back({"FLEVEL 3", with_header({0x78, 0xDA}, empty_stored_block(), 1), true, none});

  c.push_back({"stored hello", z({0x01, 5, 0, 0xFA, 0xFF, 'h', 'e', 'l', 'l', 'o'}, bytes_of("hello")), true,
               bytes_of("hello")});
  c.push_back({"NLEN not the complement", z({0x01, 5, 0, 0xFA, 0xFE, 'h', 'e', 'l', 'l', 'o'}, bytes_of("hello")),
               false, none});
  c.push_back({"stored block cut short", z({0x01, 5, 0, 0xFA, 0xFF, 'h', 'e', 'l', 'l'}, bytes_of("hell")), false,
               none});
  // Non-final stored block, then a final empty one; bits 1..7 of the first byte are padding.
  c.push_back({"two stored blocks", z({0xF8, 2, 0, 0xFD, 0xFF, 'a', 'b', 0x01, 0, 0, 0xFF, 0xFF}, bytes_of("ab")),
               true, bytes_of("ab")});
  c.push_back({"block type 3", z({0x07, 0x00}, none), false, none});
  c.push_back({"empty fixed block", z({0x03, 0x00}, none), true, none});
  c.push_back({"fixed literals", z(fixed_block("abc"), bytes_of("abc")), true, bytes_of("abc")});

  std::vector<uint8_t> run259(259, 'a');
  c.push_back({"distance 1 length 258", z(fixed_block("a", 285, 0, 0, 0, 0, 0), run259), true, run259});
  c.push_back({"distance equal to the output", z(fixed_block("abc", 257, 0, 0, 2, 0, 0), bytes_of("abcabc")), true,
               bytes_of("abcabc")});
  c.push_back({"distance beyond the output", z(fixed_block("abc", 257, 0, 0, 3, 0, 0), bytes_of("abcabca")), false,
               none});
  c.push_back({"distance 1 with nothing before", z(fixed_block("", 257, 0, 0, 0, 0, 0), bytes_of("")), false, none});
  c.push_back({"length symbol 286", z(fixed_block("a", 286, 0, 0, 0, 0, 0), bytes_of("a")), false, none});
  c.push_back({"length symbol 287", z(fixed_block("a", 287, 0, 0, 0, 0, 0), bytes_of("a")), false, none});
  c.push_back({"distance symbol 30", z(fixed_block("a", 257, 0, 0, 30, 0, 0), bytes_of("aaaa")), false, none});
  c.push_back({"distance symbol 31", z(fixed_block("a", 257, 0, 0, 31, 0, 0), bytes_of("aaaa")), false, none});
  {
    // Non-final stored "hello", then a fixed block copying it from the earlier block.
    std::vector<uint8_t> d = {0x00, 5, 0, 0xFA, 0xFF, 'h', 'e', 'l', 'l', 'o'};
    std::vector<uint8_t> f = fixed_block("", 259, 0, 0, 4, 1, 0);  // length 5, distance 5
    d.insert(d.end(), f.begin(), f.end());
    c.push_back({"match into an earlier block", z(d, bytes_of("hellohello")), true, bytes_of("hellohello")});
  }
  {
    std::vector<uint8_t> d = fixed_block("xyz");
    c.push_back({"wrong trailer", zlib_wrap(d, adler(bytes_of("xyz")) ^ 1), false, none});
    std::vector<uint8_t> extra = d;
    extra.push_back(0x00);
    c.push_back({"one byte before the trailer", z(extra, bytes_of("xyz")), false, none});
  }

  // Dynamic blocks. lit: 'a' and 'b' length 2, 256 length 2, 257 length 2; one distance code.
  std::vector<unsigned> lit(257 + 1, 0);
  lit['a'] = 2;
  lit['b'] = 2;
  lit[256] = 2;
  lit[257] = 2;
  std::vector<unsigned> dist1 = {1};
  // distance code 0 is distance 1: "ab" then "bbb"
  c.push_back({"dynamic with a match",
               z(dynamic_block(lit, dist1, ops_for(lit, dist1), {{'a'}, {'b'}, {257, 0}, {256}}), bytes_of("abbbb")),
               true, bytes_of("abbbb")});

  std::vector<unsigned> dist0 = {0};
  c.push_back({"all-zero distance lengths, literals only",
               z(dynamic_block(lit, dist0, ops_for(lit, dist0), {{'a'}, {'b'}, {256}}), bytes_of("ab")), true,
               bytes_of("ab")});
  c.push_back({"all-zero distance lengths, a length symbol",
               z(dynamic_block(lit, dist0, ops_for(lit, dist0), {{'a'}, {257, 0}, {256}}), bytes_of("aaaa")), false,
               none});
  {
    std::vector<ClOp> ops = ops_for(lit, dist1);
    ops.insert(ops.begin(), ClOp{16, 0});
    c.push_back({"repeat code 16 first", z(dynamic_block(lit, dist1, ops, {{'a'}, {256}}), bytes_of("a")), false, none});
  }
  {
    // Lengths by repeat codes: 'a' ... 256, then 18 x 138 zeros overshooting the 258 total.
    std::vector<unsigned> l(257, 0);
    l['a'] = 1;
    l[256] = 1;
    std::vector<ClOp> ops;
    ops.push_back({17, 7});   // 10 zeros: 0..9
    ops.push_back({18, 76});  // 87 zeros: 10..96
    ops.push_back({1, 0});    // 'a' = 97
    ops.push_back({18, 127}); // 138 zeros: 98..235
    ops.push_back({18, 9});   // 20 zeros: 236..255
    ops.push_back({1, 0});    // 256
    ops.push_back({18, 127}); // 138 zeros, cut at the one distance length
    std::vector<unsigned> d = {0};
    c.push_back({"repeat overshooting the total", z(dynamic_block(l, d, ops, {{'a'}, {'a'}, {256}}), bytes_of("aa")),
                 true, bytes_of("aa")});
    // Repeat 16 of the last literal/length length runs on into the distance lengths and is
    // cut at the total: 257 and both distance codes get length 2.
    std::vector<unsigned> l2(258, 0);
    l2['a'] = 1;
    l2[256] = 2;
    l2[257] = 2;
    std::vector<ClOp> ops2 = {{17, 7}, {18, 76}, {1, 0}, {18, 127}, {18, 9}, {2, 0}, {16, 3}};
    std::vector<unsigned> d2 = {2, 2};
    c.push_back({"repeat 16 across into the distances",
                 z(dynamic_block(l2, d2, ops2, {{'a'}, {257, 0}, {256}}), bytes_of("aaaa")), true, bytes_of("aaaa")});
  }
  {
    // HLIT 31 (288 lengths) and HDIST 31 (32 lengths) are accepted while 286/287/30/31 stay unused.
    std::vector<unsigned> l(288, 0);
    l['a'] = 2;
    l[256] = 2;
    l[257] = 2;
    l[287] = 2;
    std::vector<unsigned> d(32, 0);
    d[0] = 1;
    d[31] = 1;
    c.push_back({"288 literal and 32 distance lengths",
                 z(dynamic_block(l, d, ops_for(l, d), {{'a'}, {257, 0}, {256}}), bytes_of("aaaa")), true,
                 bytes_of("aaaa")});
    c.push_back({"dynamic symbol 287", z(dynamic_block(l, d, ops_for(l, d), {{'a'}, {287, 0}, {256}}), bytes_of("a")),
                 false, none});
    c.push_back({"dynamic distance 31", z(dynamic_block(l, d, ops_for(l, d), {{'a'}, {257, 31}, {256}}), bytes_of("aaaa")),
                 false, none});
  }
  {
    std::vector<unsigned> l(257, 0);
    l['a'] = 1;
    l['b'] = 1;
    l[256] = 1;
    c.push_back({"over-subscribed literal code", z(dynamic_block(l, dist1, ops_for(l, dist1), {}), bytes_of("")), false,
                 none});
  }
  {
    // Incomplete code with long codes: 'a' = 0, 'b' and 256 are 15-bit codes 1000...0 and 1000...01.
    std::vector<unsigned> l(257, 0);
    l['a'] = 1;
    l['b'] = 15;
    l[256] = 15;
    c.push_back({"incomplete code with 15-bit codes",
                 z(dynamic_block(l, dist0, ops_for(l, dist0), {{'a'}, {'b'}, {'a'}, {256}}), bytes_of("aba")), true,
                 bytes_of("aba")});
    // An unassigned code (11...) fails.
    BitWriter w;
    put_dynamic_header(w, true, 257, 1, ops_for(l, dist0));
    w.put_code(0, 1);
    w.put_code(0x7FFF, 15);
    w.align();
    c.push_back({"unassigned code", z(w.bytes, bytes_of("a")), false, none});
  }
  {
    // A single literal code of length 1: code 1 is unassigned, 256 has none: only literals.
    std::vector<unsigned> l(257, 0);
    l['a'] = 1;
    l[256] = 1;
    c.push_back({"one-bit codes", z(dynamic_block(l, dist0, ops_for(l, dist0), {{'a'}, {256}}), bytes_of("a")), true,
                 bytes_of("a")});
  }
  return c;
}

class InflaterEdge : public bntest::HostTest {};

TEST_F(InflaterEdge, HandBuiltStreams) {
  uint64_t baseline = live_bytes_baseline();
  for (const Case& k : cases()) {
    Result ref = reference(k.stream);
    Result fast = fast_bytes(k.stream);
    EXPECT_EQ(ref.ok, k.ok) << k.name << " (reference)";
    EXPECT_EQ(fast.ok, k.ok) << k.name;
    if (k.ok) {
      EXPECT_EQ(ref.out, k.out) << k.name << " (reference)";
      EXPECT_EQ(fast.out, k.out) << k.name;
    }
    bn::vector<uint8_t> in;
    in.append(k.stream.data(), k.stream.size());
    bn::vector<uint8_t> out;
    EXPECT_EQ(Inflater::inflate_zlib_stream(in, out), k.ok) << k.name;
  }
  EXPECT_EQ(host().stats().live_bytes, baseline);
}

TEST_F(InflaterEdge, WrongTrailerKeepsTheDecodedData) {
  std::vector<uint8_t> z = zlib_wrap(fixed_block("xyz"), 0x12345678u);
  Result fast = fast_bytes(z);
  EXPECT_FALSE(fast.ok);
  EXPECT_EQ(fast.out, bytes_of("xyz"));
}

TEST_F(InflaterEdge, NullOrEmptyInputLeavesOutputEmpty) {
  bn::vector<uint8_t> out;
  out.push_back(7);
  const uint8_t b[6] = {0x78, 0x01, 0, 0, 0, 1};
  EXPECT_FALSE(Inflater::inflate_bytes(nullptr, 6, out));
  EXPECT_EQ(out.size(), 0u);
  out.push_back(7);
  EXPECT_FALSE(Inflater::inflate_bytes(b, 0, out));
  EXPECT_EQ(out.size(), 0u);
}

TEST_F(InflaterEdge, StartWithNoSpansFails) {
  Inflater inf;
  bn::vector<bn::ByteSpan> spans;
  EXPECT_FALSE(inf.start(spans));
  EXPECT_EQ(inf.input.size(), 0u);
}

TEST_F(InflaterEdge, StartRefusesSpanLengthsOverflowing) {
  static const uint8_t b[1] = {0};
  Inflater inf;
  bn::vector<bn::ByteSpan> spans;
  spans.push_back({b, ~uint64_t{0}});
  spans.push_back({b, 2});
  EXPECT_FALSE(inf.start(spans));
  EXPECT_EQ(inf.input.size(), 0u);
}

TEST_F(InflaterEdge, StartDecodesAgainOnTheSameObject) {
  std::vector<uint8_t> a = zlib_wrap(fixed_block("first"), bytes_of("first"));
  std::vector<uint8_t> b = zlib_wrap(fixed_block("xy"), bytes_of("xy"));
  Inflater inf;
  bn::vector<bn::ByteSpan> spans;
  spans.push_back({a.data(), a.size()});
  ASSERT_TRUE(inf.start(spans));
  inf.consumed = 3;
  spans.clear();
  spans.push_back({b.data(), 3});
  spans.push_back({b.data() + 3, 0});
  spans.push_back({b.data() + 3, b.size() - 3});
  ASSERT_TRUE(inf.start(spans));
  EXPECT_EQ(inf.consumed, 0u);
  EXPECT_EQ(std::vector<uint8_t>(inf.output.begin(), inf.output.end()), bytes_of("xy"));
  EXPECT_EQ(inf.input.size(), b.size());
}

TEST_F(InflaterEdge, OutputLimit) {
  std::vector<uint8_t> run259(259, 'a');
  std::vector<uint8_t> z = zlib_wrap(fixed_block("a", 285, 0, 0, 0, 0, 0), run259);
  EXPECT_TRUE(fast_bytes(z, 259).ok);
  EXPECT_TRUE(fast_bytes(z, 1u << 30).ok);
  EXPECT_FALSE(fast_bytes(z, 258).ok);
  EXPECT_FALSE(fast_bytes(z, 1).ok);
  EXPECT_FALSE(fast_bytes(z, 0).ok);
  std::vector<uint8_t> empty = zlib_wrap(empty_stored_block(), std::vector<uint8_t>());
  EXPECT_TRUE(fast_bytes(empty, 0).ok);
  std::vector<uint8_t> stored = zlib_wrap({0x01, 5, 0, 0xFA, 0xFF, 'h', 'e', 'l', 'l', 'o'}, bytes_of("hello"));
  EXPECT_TRUE(fast_bytes(stored, 5).ok);
  EXPECT_FALSE(fast_bytes(stored, 4).ok);
}

TEST_F(InflaterEdge, PrefixFindsTheEndOfTheStream) {
  std::vector<uint8_t> z = zlib_wrap(fixed_block("abc", 257, 0, 0, 2, 0, 0), bytes_of("abcabc"));
  for (size_t tail : {0, 1, 4, 100}) {
    std::vector<uint8_t> buf = z;
    for (size_t i = 0; i < tail; i++) buf.push_back(static_cast<uint8_t>(0xA5 + i));
    bn::vector<uint8_t> out;
    size_t used = 99;
    ASSERT_TRUE(Inflater::inflate_zlib_prefix(buf.data(), buf.size(), out, bn::png::kNoOutputLimit, used)) << tail;
    EXPECT_EQ(used, z.size());
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.end()), bytes_of("abcabc"));
    EXPECT_FALSE(Inflater::inflate_zlib_prefix(buf.data(), buf.size(), out, 5, used));
  }
  // Trailer cut or wrong.
  bn::vector<uint8_t> out;
  size_t used = 0;
  EXPECT_FALSE(Inflater::inflate_zlib_prefix(z.data(), z.size() - 1, out, bn::png::kNoOutputLimit, used));
  std::vector<uint8_t> bad = z;
  bad[bad.size() - 1] ^= 1;
  bad.push_back(0);
  EXPECT_FALSE(Inflater::inflate_zlib_prefix(bad.data(), bad.size(), out, bn::png::kNoOutputLimit, used));
  EXPECT_FALSE(Inflater::inflate_zlib_prefix(nullptr, 10, out, bn::png::kNoOutputLimit, used));
}

}  // namespace

namespace {

bn::vector<uint32_t> lengths_of(std::initializer_list<uint32_t> l) {
  bn::vector<uint32_t> v;
  for (uint32_t x : l) v.push_back(x);
  return v;
}

TEST_F(InflaterEdge, BuildHuffmanTable) {
  bn::png::HuffmanTable t;
  ASSERT_TRUE(Inflater::build_huffman_table(lengths_of({2, 1, 3, 3, 0}), t, false));
  EXPECT_TRUE(t.valid);
  EXPECT_EQ(t.max_length, 3u);
  EXPECT_EQ(t.counts[0], 1u);
  EXPECT_EQ(t.counts[1], 1u);
  EXPECT_EQ(t.counts[2], 1u);
  EXPECT_EQ(t.counts[3], 2u);
  ASSERT_EQ(t.symbols.size(), 4u);
  EXPECT_EQ(std::vector<uint16_t>(t.symbols.begin(), t.symbols.end()), (std::vector<uint16_t>{1, 0, 2, 3}));

  struct Row {
    std::initializer_list<uint32_t> lengths;
    bool allow_empty;
    bool ok;
  };
  const Row rows[] = {
      {{1, 1, 1}, false, false},        // over-subscribed
      {{16, 1}, false, false},          // length above 15
      {{1}, false, true},               // incomplete: one code of one bit
      {{0, 0, 0}, true, true},          // empty, allowed
      {{0, 0, 0}, false, false},        // empty, not allowed
      {{}, true, true},                 // no lengths at all
      {{15, 15, 14, 1}, false, true},   // incomplete with long codes
  };
  for (const Row& r : rows) {
    bn::png::HuffmanTable u;
    EXPECT_EQ(Inflater::build_huffman_table(lengths_of(r.lengths), u, r.allow_empty), r.ok);
    EXPECT_EQ(u.valid, r.ok);
  }
}

TEST_F(InflaterEdge, FixedTables) {
  const bn::png::HuffmanTable& lit = Inflater::fixed_literal_table();
  const bn::png::HuffmanTable& dist = Inflater::fixed_distance_table();
  EXPECT_EQ(&lit, &Inflater::fixed_literal_table());
  EXPECT_TRUE(lit.valid);
  EXPECT_EQ(lit.counts[7], 24u);
  EXPECT_EQ(lit.counts[8], 152u);
  EXPECT_EQ(lit.counts[9], 112u);
  EXPECT_EQ(lit.max_length, 9u);
  EXPECT_EQ(lit.symbols[0], 256u);
  EXPECT_TRUE(dist.valid);
  EXPECT_EQ(dist.counts[5], 32u);
  EXPECT_EQ(dist.symbols.size(), 32u);
}

// The block step on its own leaves the reader as a bit-at-a-time reader would: just after the
// end-of-block code, fewer than 8 bits buffered.
TEST_F(InflaterEdge, DecodeCompressedBlockLeavesTheReaderAfterTheBlock) {
  for (unsigned lead = 0; lead < 8; lead++) {
    BitWriter w;
    w.put(0x5A, lead);  // bits already in the reader's buffer
    for (char c : std::string("abcabcabc")) w.fixed_literal(static_cast<uint8_t>(c));
    w.fixed_literal(258);  // length 4
    w.fixed_distance(2);   // distance 3
    w.fixed_literal(256);
    size_t bits_written = w.bytes.size() * 8 + w.n;
    w.put(0x3, 2);  // what follows the block
    w.align();
    std::vector<uint8_t> pad = w.bytes;
    pad.resize(pad.size() + 16, 0xEE);  // more data behind, as in a real stream
    bn::png::BitReader r = {pad.data(), pad.size(), 0, 0, 0};
    // Load the lead bits as the plain reader would have.
    if (lead) {
      r.bit_buffer = pad[0] >> lead;
      r.bit_count = 8 - lead;
      r.pos = 1;
    }
    bn::vector<uint8_t> out;
    ASSERT_TRUE(Inflater::decode_compressed_block(r, Inflater::fixed_literal_table(), Inflater::fixed_distance_table(),
                                                  out))
        << lead;
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.end()), bytes_of("abcabcabcabca")) << lead;
    EXPECT_LT(r.bit_count, 8u);
    EXPECT_EQ(r.pos * 8 - r.bit_count, bits_written) << lead;
    // The buffered bits are the first of what follows the block (two 1 bits, then zeros).
    EXPECT_EQ(r.bit_buffer, 3u & ((1u << r.bit_count) - 1)) << lead;
  }
  bn::png::HuffmanTable invalid;
  bn::png::BitReader r = {nullptr, 0, 0, 0, 0};
  bn::vector<uint8_t> out;
  EXPECT_FALSE(Inflater::decode_compressed_block(r, invalid, Inflater::fixed_distance_table(), out));

  // Literals decode with an unusable distance table; the first length symbol fails.
  BitWriter w;
  w.fixed_literal('a');
  w.fixed_literal(257);
  w.fixed_distance(0);
  w.fixed_literal(256);
  w.align();
  bn::png::HuffmanTable marked_valid;  // valid, but nothing built
  marked_valid.valid = true;
  for (const bn::png::HuffmanTable* dist : {&invalid, &marked_valid}) {
    bn::png::BitReader rd = {w.bytes.data(), w.bytes.size(), 0, 0, 0};
    out.clear();
    EXPECT_FALSE(Inflater::decode_compressed_block(rd, Inflater::fixed_literal_table(), *dist, out));
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.end()), bytes_of("a"));
  }

  // A distance table built from more than 32 lengths serves as well.
  bn::vector<uint32_t> long_dist;
  long_dist.resize(40, 0);
  long_dist[0] = 1;
  long_dist[1] = 1;
  bn::png::HuffmanTable dist40;
  ASSERT_TRUE(Inflater::build_huffman_table(long_dist, dist40, true));
  BitWriter w2;
  w2.fixed_literal('a');
  w2.fixed_literal(257);
  w2.put_code(0, 1);  // distance symbol 0 in the two-code table
  w2.fixed_literal(256);
  w2.align();
  bn::png::BitReader r2 = {w2.bytes.data(), w2.bytes.size(), 0, 0, 0};
  out.clear();
  ASSERT_TRUE(Inflater::decode_compressed_block(r2, Inflater::fixed_literal_table(), dist40, out));
  EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.end()), bytes_of("aaaa"));
}

}  // namespace

namespace {

// Found by the fuzz target: one step of the fast loop may write two literals and then a
// 258-byte match. A limit between the output before the step and after it must still fail the
// stream, and no write may pass the storage reserved for that limit.
TEST_F(InflaterEdge, FastLoopTwoLiteralsThenLongMatchAtTheLimit) {
  BitWriter w;
  w.put(1, 1);
  w.put(1, 2);
  w.fixed_literal('a');
  w.fixed_literal('b');
  w.fixed_literal(285);  // length 258
  w.fixed_distance(0);   // distance 1
  std::string tail(40, 'x');
  for (char c : tail) w.fixed_literal(static_cast<uint8_t>(c));
  w.fixed_literal(256);
  w.align();
  std::vector<uint8_t> expected = bytes_of("ab");
  expected.insert(expected.end(), 258, 'b');
  expected.insert(expected.end(), tail.begin(), tail.end());
  std::vector<uint8_t> z = zlib_wrap(w.bytes, expected);
  Result full = fast_bytes(z, expected.size());
  ASSERT_TRUE(full.ok);
  EXPECT_EQ(full.out, expected);
  for (uint64_t limit = 258; limit < expected.size(); limit++) {
    EXPECT_FALSE(fast_bytes(z, limit).ok) << limit;
  }
}

}  // namespace

namespace {

using refinflate::kDistBase;
using refinflate::kDistExtra;
using refinflate::kLenBase;
using refinflate::kLenExtra;

void put_match(BitWriter& w, unsigned length, unsigned distance) {
  int i = 28;
  while (kLenBase[i] > length) i--;  // 258 has its own symbol; 227..257 use 284
  w.fixed_literal(257 + i);
  w.put(length - kLenBase[i], kLenExtra[i]);
  int d = 29;
  while (kDistBase[d] > distance) d--;
  w.fixed_distance(d);
  w.put(distance - kDistBase[d], kDistExtra[d]);
}

// Every class of match copy (distance 1, 2, 4 and 8, 3 and 5..7, 9..15, 16 and more; short and
// long lengths), back to back in one block so that the wide writes past each match's end are
// overwritten by the next; checked against the plain decoder.
TEST_F(InflaterEdge, MatchCopiesOfEveryDistanceClass) {
  BitWriter w;
  w.put(1, 1);
  w.put(1, 2);
  std::vector<uint8_t> expected;
  for (unsigned i = 0; i < 64; i++) {
    uint8_t b = static_cast<uint8_t>(i * 7 + 1);
    w.fixed_literal(b);
    expected.push_back(b);
  }
  for (unsigned distance : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 12u, 15u, 16u, 17u, 31u, 32u, 33u, 47u, 48u, 64u}) {
    for (unsigned length : {3u, 7u, 8u, 9u, 16u, 17u, 31u, 33u, 64u, 100u, 257u, 258u}) {
      put_match(w, length, distance);
      for (unsigned k = 0; k < length; k++) expected.push_back(expected[expected.size() - distance]);
      uint8_t between = static_cast<uint8_t>(distance * 3 + length);  // a literal between matches
      w.fixed_literal(between);
      expected.push_back(between);
    }
  }
  w.fixed_literal(256);
  w.align();
  std::vector<uint8_t> z = zlib_wrap(w.bytes, expected);
  Result ref = reference(z);
  ASSERT_TRUE(ref.ok);
  ASSERT_EQ(ref.out, expected);
  Result fast = fast_bytes(z);
  ASSERT_TRUE(fast.ok);
  EXPECT_EQ(fast.out, expected);
  // With the limit at the size the output storage is tight: the wide writes must stay inside.
  EXPECT_TRUE(fast_bytes(z, expected.size()).ok);
}

// The first refill of a whole stream's reader leaves the state refill leaves, for data shorter
// than a word (its bytes and zeros counted after them), a word exactly and longer.
TEST_F(InflaterEdge, FirstRefillLeavesTheStateOfRefill) {
  using bn::png::inflate::Bits;
  std::vector<uint8_t> data(16);
  for (size_t i = 0; i < data.size(); i++) data[i] = static_cast<uint8_t>(0xA5 ^ (i * 37));
  for (size_t size = 0; size <= data.size(); size++) {
    Bits plain = {data.data(), size, 0, 0, 0, 0, nullptr};
    Bits first = plain;
    ASSERT_TRUE(bn::png::inflate::refill(plain)) << size;
    bn::png::inflate::first_refill(first);
    EXPECT_EQ(first.buffer, plain.buffer) << size;
    EXPECT_EQ(first.pos, plain.pos) << size;
    EXPECT_EQ(first.count, plain.count) << size;
    EXPECT_EQ(first.overread, plain.overread) << size;
  }
}

}  // namespace
