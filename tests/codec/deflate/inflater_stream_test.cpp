// The Inflater's streaming form (open, fill, finish) against its whole-buffer form, which the
// other tests hold to the plain reference decoder: zlib's streams of every kind read through
// windows of many piece sizes, in reads of many lengths, from spans cut anywhere; and the
// failures (damage, truncation, a limit passed, bytes left unread) answered alike.
#include <random>
#include <vector>

#include "tests/codec/deflate/deflate_test_util.h"
#include "tests/support/test_support.h"

#ifdef BN_HAVE_ZLIB
#include <zlib.h>

namespace {

using namespace deflatetest;
using bn::png::Inflater;

// Bytes like filtered image rows: mostly small differences, now and then anything.
std::vector<uint8_t> residuals(size_t size, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> d(size);
  for (size_t i = 0; i < size; i++) {
    const uint32_t r = rng();
    d[i] = r % 16 == 0 ? static_cast<uint8_t>(r >> 8) : static_cast<uint8_t>((r >> 8) % 5 + 254);
  }
  return d;
}

bn::vector<bn::ByteSpan> cut_into_spans(const std::vector<uint8_t>& z, std::mt19937& rng) {
  bn::vector<bn::ByteSpan> spans;
  size_t pos = 0;
  while (pos < z.size()) {
    size_t n = rng() % 5 == 0 ? 0 : 1 + rng() % (1 + z.size() / 4);
    if (n > z.size() - pos) n = z.size() - pos;
    spans.push_back({z.data() + pos, n});
    pos += n;
  }
  return spans;
}

// The whole stream through a window of the given piece, read step bytes at a time (fewer at the
// end): what a frame decoder does with rows.
Result stream_through(const bn::vector<bn::ByteSpan>& spans, uint64_t limit, size_t piece, size_t step) {
  Result r{false, {}};
  Inflater inf;
  if (!inf.open(spans, limit, piece)) return r;
  for (;;) {
    if (!inf.fill(step)) return r;
    const size_t n = inf.ready() < step ? inf.ready() : step;
    if (n == 0) break;
    const uint8_t* at = inf.output.data() + inf.consumed;
    r.out.insert(r.out.end(), at, at + n);
    inf.consumed += n;
  }
  r.ok = inf.finish();
  return r;
}

class InflaterStream : public bntest::HostTest {};

TEST_F(InflaterStream, ZlibStreamsThroughWindowsOfEveryKind) {
  const uint64_t live = live_bytes_baseline();
  std::mt19937 rng(5);
  const int strategies[] = {Z_DEFAULT_STRATEGY, Z_HUFFMAN_ONLY, Z_RLE, Z_FIXED};
  for (int kind = 0; kind < 5; kind++) {
    for (size_t size : {size_t(0), size_t(1), size_t(3000), size_t(100000), size_t(300000)}) {
      const std::vector<uint8_t> data =
          kind < 4 ? sample_data(kind, size, static_cast<uint32_t>(size + kind)) : residuals(size, uint32_t(size));
      for (int level : {0, 1, 6, 9}) {
        for (int strategy : strategies) {
          const std::vector<uint8_t> z = zlib_compress(data, level, strategy);
          const bn::vector<bn::ByteSpan> spans = cut_into_spans(z, rng);
          // Pieces from one byte (a pause after every symbol; the window slides each time, so
          // only for short streams) to more than the history.
          for (size_t piece : {size_t(1), size_t(7), size_t(1000), size_t(65536)}) {
            if (piece < 1000 && size > 3000) continue;
            const size_t step = 1 + rng() % piece;
            const Result got = stream_through(spans, data.size(), piece, step);
            ASSERT_TRUE(got.ok) << kind << " " << size << " " << level << " " << strategy << " " << piece;
            ASSERT_TRUE(got.out == data) << kind << " " << size << " " << level << " " << strategy << " " << piece;
          }
        }
      }
    }
  }
  EXPECT_EQ(bnhost::SimHost::instance().stats().live_bytes, live);
}

// Reads of half a window up to whole pieces wider than the 32 KiB of history (PNG rows wider than
// that): each fill then finds more than the history unread, all of which must stay, and the
// stream must still end exactly at its trailer.
TEST_F(InflaterStream, ReadsWiderThanTheHistory) {
  const uint64_t live = live_bytes_baseline();
  const std::vector<uint8_t> data = residuals(300000, 17);
  struct Read {
    size_t piece, step;
  };
  const Read reads[] = {{65536, 32768}, {65536, 65536}, {40000, 40000}, {100000, 100000}, {33000, 32769}, {32768, 32768}};
  std::mt19937 rng(17);
  for (int level : {0, 1, 6, 9}) {
    const std::vector<uint8_t> z = zlib_compress(data, level, Z_DEFAULT_STRATEGY);
    const bn::vector<bn::ByteSpan> spans = cut_into_spans(z, rng);
    for (const Read& r : reads) {
      const Result got = stream_through(spans, data.size(), r.piece, r.step);
      ASSERT_TRUE(got.ok) << level << " " << r.piece << " " << r.step;
      ASSERT_TRUE(got.out == data) << level << " " << r.piece << " " << r.step;
      // One byte more between the last block and the trailer: refused, as whole-buffer decoding does.
      std::vector<uint8_t> extra(z.begin(), z.end() - 4);
      extra.push_back(0);
      extra.insert(extra.end(), z.end() - 4, z.end());
      bn::vector<bn::ByteSpan> one;
      one.push_back({extra.data(), extra.size()});
      EXPECT_FALSE(stream_through(one, data.size(), r.piece, r.step).ok) << level << " " << r.piece;
    }
  }
  EXPECT_EQ(bnhost::SimHost::instance().stats().live_bytes, live);
}

TEST_F(InflaterStream, FailuresAnswerAsTheWholeBuffer) {
  const uint64_t live = live_bytes_baseline();
  // Past the 32 KiB of history, where the window pauses and slides.
  const std::vector<uint8_t> data = residuals(90000, 9);
  for (int level : {0, 6}) {
    const std::vector<uint8_t> z = zlib_compress(data, level, Z_DEFAULT_STRATEGY);
    std::mt19937 rng(level);
    for (size_t at = 0; at < z.size(); at += 1 + rng() % 97) {
      SCOPED_TRACE(std::to_string(level) + " at " + std::to_string(at));
      // Cut, and damaged at one byte.
      std::vector<uint8_t> cut(z.begin(), z.begin() + at);
      std::vector<uint8_t> bad = z;
      bad[at] ^= static_cast<uint8_t>(1 + rng() % 255);
      for (const std::vector<uint8_t>* s : {&cut, &bad}) {
        bn::vector<bn::ByteSpan> spans;
        spans.push_back({s->data(), s->size()});
        const Result whole = fast_bytes(*s, data.size());
        const Result got = stream_through(spans, data.size(), 1 + at % 3000, 1 + at % 200);
        ASSERT_EQ(got.ok, whole.ok);
        if (whole.ok) ASSERT_TRUE(got.out == whole.out);
      }
    }
    bn::vector<bn::ByteSpan> spans;
    spans.push_back({z.data(), z.size()});
    // A limit below the output fails; at the output it holds.
    EXPECT_FALSE(stream_through(spans, data.size() - 1, 4096, 100).ok);
    EXPECT_TRUE(stream_through(spans, data.size(), 4096, 100).ok);
    // Bytes left unread, and finishing before the stream has ended, fail.
    Inflater inf;
    ASSERT_TRUE(inf.open(spans, data.size(), 4096));
    ASSERT_TRUE(inf.fill(100));
    inf.consumed += 99;
    EXPECT_FALSE(inf.finish());
    inf.consumed++;
    EXPECT_FALSE(inf.finish());
    // A byte between the final block and the trailer fails even with the right trailer.
    std::vector<uint8_t> extra(z.begin(), z.end() - 4);
    extra.push_back(0);
    extra.insert(extra.end(), z.end() - 4, z.end());
    bn::vector<bn::ByteSpan> extra_spans;
    extra_spans.push_back({extra.data(), extra.size()});
    EXPECT_FALSE(stream_through(extra_spans, data.size(), 4096, 100).ok);
  }
  // Too short for a zlib stream, a bad header, no spans.
  {
    // One empty fixed block (03 00) and the Adler-32 of nothing.
    static const uint8_t empty[8] = {0x78, 0x01, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01};
    static const uint8_t bad_header[8] = {0x79, 0x01, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01};
    bn::vector<bn::ByteSpan> spans;
    Inflater inf;
    EXPECT_FALSE(inf.open(spans, 10, 100));
    spans.push_back({empty, 5});
    EXPECT_FALSE(inf.open(spans, 10, 100));
    spans.clear();
    spans.push_back({bad_header, 8});
    EXPECT_FALSE(inf.open(spans, 10, 100));
    // The empty stream opens, yields nothing and finishes.
    spans.clear();
    spans.push_back({empty, 8});
    ASSERT_TRUE(inf.open(spans, 0, 100));
    ASSERT_TRUE(inf.fill(1));
    EXPECT_EQ(inf.ready(), 0u);
    EXPECT_TRUE(inf.finish());
  }
  EXPECT_EQ(bnhost::SimHost::instance().stats().live_bytes, live);
}

}  // namespace
#endif
