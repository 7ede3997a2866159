// Why the Inflater refused a stream: one small broken stream per rule, each checked for the
// reason recorded for bn_last_refusal(), through the whole-buffer, prefix and streaming entry
// points alike; nothing recorded for streams that decode; and through load_memory, the record
// of a PNG whose image data is broken, cleared by the next load that succeeds.
#include <string>
#include <vector>

#include "codec/image.h"
#include "codec/refusal.h"
#include "tests/codec/deflate/deflate_test_util.h"
#include "tests/codec/png/png_builder.h"
#include "tests/support/test_support.h"

namespace {

using namespace deflatetest;
using bn::png::Inflater;
using bn::png::kNoOffset;
using bn::png::kNoOutputLimit;
using Bytes = std::vector<uint8_t>;

Bytes bytes_of(const std::string& s) { return Bytes(s.begin(), s.end()); }

// The zlib header 78 01 replaced by cmf and the FDICT bit, with the FCHECK that makes it a
// multiple of 31 unless bad_check.
Bytes with_header(uint8_t cmf, bool fdict, bool bad_check, Bytes z) {
  uint8_t flg = fdict ? 0x20 : 0;
  flg = static_cast<uint8_t>(flg + (31 - (cmf * 256 + flg) % 31) % 31 + (bad_check ? 1 : 0));
  z[0] = cmf;
  z[1] = flg;
  return z;
}

const Bytes kEmptyStored = {0x01, 0x00, 0x00, 0xFF, 0xFF};

// A final fixed block: the literals of lead, then what middle writes, then the literals of
// tail and the end of the block. With long enough lead and tail the middle is met in the fast
// loop; with short ones, near the end of the data.
template <typename Middle>
Bytes fixed_block(const Bytes& lead, Middle middle, const Bytes& tail) {
  BitWriter w;
  w.put(1, 1);
  w.put(1, 2);
  for (uint8_t c : lead) w.fixed_literal(c);
  middle(w);
  for (uint8_t c : tail) w.fixed_literal(c);
  w.fixed_literal(256);
  w.align();
  return w.bytes;
}
Bytes fixed_block(const Bytes& lead) {
  return fixed_block(lead, [](BitWriter&) {}, {});
}

// A match of length 3 (symbol 257) at the fixed distance code d with no extra bits.
auto match3(unsigned d) {
  return [d](BitWriter& w) {
    w.fixed_literal(257);
    w.fixed_distance(d);
  };
}

// A dynamic block whose literal/length code is incomplete: 'a' is the one-bit code 0, 'b' and
// the end of the block are the 15-bit codes 100000000000000 and ...01, and every other code
// starting with 1 is unassigned. The block codes count 'a's, then the unassigned code 11...1
// (15 bits) or, when not broken, a 'b', then count more 'a's (and the end of the block).
Bytes incomplete_code_block(size_t count, bool broken = true) {
  std::vector<unsigned> lit(257, 0);
  lit['a'] = 1;
  lit['b'] = 15;
  lit[256] = 15;
  std::vector<unsigned> all = lit;
  all.push_back(0);  // one distance length, 0
  BitWriter w;
  put_dynamic_header(w, true, 257, 1, plain_ops(all));
  for (size_t i = 0; i < count; i++) w.put_code(0, 1);
  w.put_code(broken ? 0x7FFF : 0x4000, 15);
  for (size_t i = 0; i < count; i++) w.put_code(0, 1);
  if (!broken) w.put_code(0x4001, 15);
  w.align();
  return w.bytes;
}

// A dynamic block with the given code-length ops for 257 literal/length and 1 distance code,
// and no symbols after them.
Bytes dynamic_header_only(const std::vector<ClOp>& ops) {
  BitWriter w;
  put_dynamic_header(w, true, 257, 1, ops);
  w.align();
  return w.bytes;
}

struct Row {
  const char* name;
  Bytes stream;
  uint64_t limit;
  const char* reason;
  const char* prefix_reason;  // inflate_zlib_prefix, where it differs (nullptr: the same)
};

std::vector<Row> rows() {
  const Bytes none;
  const Bytes lead(300, 'x');  // long enough for the fast loop
  std::vector<Row> r;
  auto z = [](const Bytes& d, const Bytes& content) { return zlib_wrap(d, content); };
  const Bytes empty = z(kEmptyStored, none);

  r.push_back({"five bytes", {0x78, 0x01, 0, 0, 1}, kNoOutputLimit, "zlib: stream truncated", nullptr});
  r.push_back({"CM 7", with_header(0x77, false, false, empty), kNoOutputLimit, "zlib: compression method not deflate",
               nullptr});
  r.push_back({"FDICT", with_header(0x78, true, false, empty), kNoOutputLimit, "zlib: preset dictionary not supported",
               nullptr});
  r.push_back({"FCHECK", with_header(0x78, false, true, empty), kNoOutputLimit, "zlib: header check failed", nullptr});
  {
    Bytes bad = z(fixed_block(bytes_of("xyz")), bytes_of("xyz"));
    bad.back() ^= 1;
    r.push_back({"wrong trailer", bad, kNoOutputLimit, "zlib: Adler-32 mismatch", nullptr});
    Bytes extra = fixed_block(bytes_of("xyz"));
    extra.push_back(0);
    r.push_back({"a byte before the trailer", z(extra, bytes_of("xyz")), kNoOutputLimit, "zlib: data after the stream",
                 "zlib: Adler-32 mismatch"});
  }
  r.push_back({"block type 3", z({0x07, 0x00}, none), kNoOutputLimit, "deflate: block type 3", nullptr});
  r.push_back({"NLEN not the complement", z({0x01, 5, 0, 0xFA, 0xFE, 'h', 'e', 'l', 'l', 'o'}, bytes_of("hello")),
               kNoOutputLimit, "deflate: stored length check failed", nullptr});
  r.push_back({"stored block cut short", z({0x01, 5, 0, 0xFA, 0xFF, 'h', 'e', 'l', 'l'}, bytes_of("hell")),
               kNoOutputLimit, "zlib: stream truncated", nullptr});
  // A non-final empty stored block, then no more data: the next block header reads past the end.
  r.push_back({"no final block", z({0x00, 0x00, 0x00, 0xFF, 0xFF}, none), kNoOutputLimit, "zlib: stream truncated",
               nullptr});
  {
    std::vector<unsigned> over(258, 0);
    over['a'] = 1;
    over['b'] = 1;
    over[256] = 1;
    r.push_back({"over-subscribed literal code", z(dynamic_header_only(plain_ops(over)), none), kNoOutputLimit,
                 "deflate: bad code lengths", nullptr});
    std::vector<unsigned> no_end(258, 0);
    r.push_back({"no literal/length code", z(dynamic_header_only(plain_ops(no_end)), none), kNoOutputLimit,
                 "deflate: bad code lengths", nullptr});
    std::vector<ClOp> ops = plain_ops(no_end);
    ops.insert(ops.begin(), ClOp{16, 0});
    r.push_back({"repeat code 16 first", z(dynamic_header_only(ops), none), kNoOutputLimit,
                 "deflate: repeat with no length before it", nullptr});
  }
  r.push_back({"unassigned code near the end", z(incomplete_code_block(3), bytes_of("aaa")), kNoOutputLimit,
               "deflate: incomplete code", nullptr});
  r.push_back({"unassigned code in the fast loop", z(incomplete_code_block(2000), Bytes(2000, 'a')), kNoOutputLimit,
               "deflate: incomplete code", nullptr});
  {
    // A length symbol where the distance code has no codes (all its lengths 0).
    std::vector<unsigned> lit(258, 0);
    lit['a'] = 2;
    lit[256] = 2;
    lit[257] = 2;
    std::vector<unsigned> all = lit;
    all.push_back(0);
    std::vector<uint32_t> codes = canonical_codes(lit);
    BitWriter w;
    put_dynamic_header(w, true, 258, 1, plain_ops(all));
    w.put_code(codes['a'], 2);
    w.put_code(codes[257], 2);
    w.put_code(codes[256], 2);
    w.align();
    r.push_back({"length with no distance codes", z(w.bytes, bytes_of("aaaa")), kNoOutputLimit,
                 "deflate: incomplete code", nullptr});
  }
  auto sym286 = [](BitWriter& w) { w.fixed_literal(286); };
  r.push_back({"length symbol 286 near the end", z(fixed_block(bytes_of("a"), sym286, {}), bytes_of("a")),
               kNoOutputLimit, "deflate: bad symbol", nullptr});
  r.push_back({"length symbol 286 in the fast loop", z(fixed_block(lead, sym286, lead), lead), kNoOutputLimit,
               "deflate: bad symbol", nullptr});
  r.push_back({"distance symbol 30 near the end", z(fixed_block(bytes_of("a"), match3(30), {}), bytes_of("a")),
               kNoOutputLimit, "deflate: bad symbol", nullptr});
  r.push_back({"distance symbol 31 in the fast loop", z(fixed_block(lead, match3(31), lead), lead), kNoOutputLimit,
               "deflate: bad symbol", nullptr});
  // Distance code 3 is distance 4: one byte more than the three output so far.
  r.push_back({"distance too far near the end", z(fixed_block(bytes_of("abc"), match3(3), {}), bytes_of("abc")),
               kNoOutputLimit, "deflate: distance too far back", nullptr});
  {
    // Distance code 18 with no extra bits is distance 513, past the 300 bytes output.
    r.push_back({"distance too far in the fast loop", z(fixed_block(lead, match3(18), lead), lead), kNoOutputLimit,
                 "deflate: distance too far back", nullptr});
  }
  r.push_back({"output past the limit", z(fixed_block(lead), lead), 299, "deflate: output limit reached", nullptr});
  r.push_back({"stored output past the limit", z({0x01, 5, 0, 0xFA, 0xFF, 'h', 'e', 'l', 'l', 'o'}, bytes_of("hello")),
               4, "deflate: output limit reached", nullptr});
  return r;
}

std::string reason_now() {
  const bn::png::Refusal* r = bn_last_refusal();
  return r == nullptr ? "(none)" : r->reason;
}

// The stream through open, fill and finish, read a piece at a time, in two spans.
bool stream_through(const Bytes& z, uint64_t limit) {
  bn::vector<bn::ByteSpan> spans;
  const size_t half = z.size() / 2;
  spans.push_back({z.data(), half});
  spans.push_back({z.data() + half, z.size() - half});
  Inflater inf;
  const size_t piece = 64;
  bool ok = inf.open(spans, limit, piece);
  while (ok) {
    ok = inf.fill(piece);
    if (!ok || inf.ready() == 0) break;
    inf.consumed += inf.ready();
  }
  return ok && inf.finish();
}

class InflaterRefusal : public bntest::HostTest {};

TEST_F(InflaterRefusal, EachBrokenStreamNamesItsRule) {
  for (const Row& row : rows()) {
    SCOPED_TRACE(row.name);
    bn::vector<uint8_t> out;
    bn::png::begin_refusals("png");
    EXPECT_FALSE(Inflater::inflate_bytes(row.stream.data(), row.stream.size(), out, row.limit));
    EXPECT_EQ(reason_now(), row.reason);
    if (bn_last_refusal() != nullptr) {
      EXPECT_STREQ(bn_last_refusal()->format, "png");
      // The Inflater sees no file positions: the caller places the refusal.
      EXPECT_EQ(bn_last_refusal()->offset, kNoOffset);
    }

    bn::png::begin_refusals("xcf");
    size_t used = 0;
    EXPECT_FALSE(Inflater::inflate_zlib_prefix(row.stream.data(), row.stream.size(), out, row.limit, used));
    EXPECT_EQ(reason_now(), row.prefix_reason != nullptr ? row.prefix_reason : row.reason) << "prefix";

    bn::png::begin_refusals("png");
    EXPECT_FALSE(stream_through(row.stream, row.limit));
    EXPECT_EQ(reason_now(), row.reason) << "streaming";
  }
  bn::png::clear_refusal();
}

// Streams that decode leave nothing recorded, on every path: literal pairs or none, the fast
// loop and the careful one, an incomplete code, a block without distance codes, stored blocks.
TEST_F(InflaterRefusal, StreamsThatDecodeRecordNothing) {
  std::vector<std::pair<Bytes, Bytes>> good;  // stream, content
  good.push_back({zlib_wrap(kEmptyStored, Bytes()), Bytes()});
  for (size_t count : {2, 2000}) {
    Bytes content(count, 'a');
    content.push_back('b');
    content.insert(content.end(), count, 'a');
    good.push_back({zlib_wrap(incomplete_code_block(count, false), content), content});
  }
  const Bytes lead(300, 'x');
  good.push_back({zlib_wrap(fixed_block(lead), lead), lead});
#ifdef BN_HAVE_ZLIB
  for (int kind = 0; kind < 4; kind++) {
    const Bytes data = sample_data(kind, 100000, 7);
    for (int level : {0, 1, 6, 9}) good.push_back({zlib_compress(data, level, 0), data});
  }
#endif
  for (const auto& [z, content] : good) {
    bn::png::begin_refusals("png");
    bn::vector<uint8_t> out;
    ASSERT_TRUE(Inflater::inflate_bytes(z.data(), z.size(), out, content.size()));
    EXPECT_TRUE(stream_through(z, content.size()));
    size_t used = 0;
    EXPECT_TRUE(Inflater::inflate_zlib_prefix(z.data(), z.size(), out, content.size(), used));
    EXPECT_EQ(bn_last_refusal(), nullptr) << reason_now();
  }
  bn::png::clear_refusal();
}

#ifdef BN_HAVE_ZLIB
// Short streams, whose last bytes the fast loop decodes from a copy with zeros after it and whose
// output it may begin a step at the limit for: at a limit of their size they decode, one byte
// less fails for the limit, on the whole-buffer and the streaming paths; cut anywhere with their
// trailer kept, both paths give the same reason.
TEST_F(InflaterRefusal, ShortStreamsAtTheLimitAndCut) {
  for (int kind = 0; kind < 4; kind++) {
    for (size_t size = 1; size < 700; size += 37) {
      const Bytes data = sample_data(kind, size, static_cast<uint32_t>(size));
      for (int level : {0, 1, 6, 9}) {
        SCOPED_TRACE("kind " + std::to_string(kind) + " size " + std::to_string(size) + " level " + std::to_string(level));
        const Bytes z = zlib_compress(data, level, 0);
        bn::vector<uint8_t> out;
        bn::png::begin_refusals("png");
        ASSERT_TRUE(Inflater::inflate_bytes(z.data(), z.size(), out, size));
        EXPECT_TRUE(Bytes(out.begin(), out.end()) == data);
        EXPECT_TRUE(stream_through(z, size));
        EXPECT_FALSE(Inflater::inflate_bytes(z.data(), z.size(), out, size - 1));
        EXPECT_EQ(reason_now(), "deflate: output limit reached");
        bn::png::begin_refusals("png");
        EXPECT_FALSE(stream_through(z, size - 1));
        EXPECT_EQ(reason_now(), "deflate: output limit reached") << "streaming";
        for (size_t cut = 2; cut + 4 < z.size(); cut++) {
          Bytes m(z.begin(), z.begin() + static_cast<long>(cut));
          m.insert(m.end(), z.end() - 4, z.end());
          bn::png::begin_refusals("png");
          EXPECT_FALSE(Inflater::inflate_bytes(m.data(), m.size(), out, kNoOutputLimit));
          const std::string whole = reason_now();
          bn::png::begin_refusals("png");
          EXPECT_FALSE(stream_through(m, kNoOutputLimit));
          EXPECT_EQ(reason_now(), whole) << "cut at " << cut;
        }
      }
    }
  }
  bn::png::clear_refusal();
}
#endif

// The output (whole-buffer) or the window (streaming) refused by the host.
TEST_F(InflaterRefusal, MemoryRefusedIsAnAllocationRefusal) {
  const Bytes data = bytes_of("memory");
  const Bytes z = zlib_wrap(fixed_block(data), data);
  for (bool streaming : {false, true}) {
    SCOPED_TRACE(streaming ? "streaming" : "whole");
    bn::vector<bn::ByteSpan> spans;
    spans.push_back({z.data(), z.size()});
    Inflater inf;
    bn::vector<uint8_t> out;
    bn::png::begin_refusals("png");
    host().fail_call(bnhost::Service::Allocate, 1, -1);
    host().fail_call(bnhost::Service::Reallocate, 1, -1);
    EXPECT_FALSE(streaming ? inf.open(spans, kNoOutputLimit, 64) : Inflater::inflate_bytes(z.data(), z.size(), out));
    host().clear_failures();
    ASSERT_NE(bn_last_refusal(), nullptr);
    EXPECT_STREQ(bn_last_refusal()->reason, "allocation refused");
    EXPECT_GE(bn_last_refusal()->bytes, data.size());
  }
  bn::png::clear_refusal();
}

// Through load_memory: a 1 x 1 grey PNG whose IDAT stream has a wrong Adler-32 is refused with
// the Inflater's reason, charged to png; the same file mended loads and clears the record.
TEST_F(InflaterRefusal, LoadMemoryReportsTheStreamsReasonUntilALoadSucceeds) {
  const Bytes rows = pngtest::rows_none({{0x80}});
  Bytes idat = pngtest::zlib_stored(rows);
  const Bytes good = pngtest::PngBuilder().ihdr(1, 1, 8, 0).chunk("IDAT", idat).iend().bytes();
  idat.back() ^= 1;
  const Bytes bad = pngtest::PngBuilder().ihdr(1, 1, 8, 0).chunk("IDAT", idat).iend().bytes();
  bn::png::Image image;
  EXPECT_FALSE(bn::png::load_memory(bad.data(), bad.size(), image));
  ASSERT_NE(bn_last_refusal(), nullptr);
  EXPECT_STREQ(bn_last_refusal()->format, "png");
  EXPECT_STREQ(bn_last_refusal()->reason, "zlib: Adler-32 mismatch");
  ASSERT_TRUE(bn::png::load_memory(good.data(), good.size(), image));
  EXPECT_EQ(bn_last_refusal(), nullptr);
}

}  // namespace
