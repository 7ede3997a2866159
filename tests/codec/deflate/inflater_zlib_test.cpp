// Streams made by zlib, decoded by the Inflater and by the plain reference decoder; mutated
// copies must get the same answer from both.
#include <random>
#include <vector>

#include "codec/deflate/inflate_parts.h"
#include "tests/codec/deflate/deflate_test_util.h"
#include "tests/support/test_support.h"

#ifdef BN_HAVE_ZLIB
#include <zlib.h>

namespace {

using namespace deflatetest;
using bn::png::Inflater;

const int kStrategies[] = {Z_DEFAULT_STRATEGY, Z_FILTERED, Z_HUFFMAN_ONLY, Z_RLE, Z_FIXED};

class InflaterZlib : public bntest::HostTest {};

bool start_split(const std::vector<uint8_t>& z, std::mt19937& rng, std::vector<uint8_t>& out) {
  bn::vector<bn::ByteSpan> spans;
  size_t pos = 0;
  while (pos < z.size()) {
    size_t n = rng() % 4 == 0 ? 0 : 1 + rng() % (1 + z.size() / 3);
    if (n > z.size() - pos) n = z.size() - pos;
    spans.push_back({z.data() + pos, n});
    pos += n;
  }
  if (rng() % 2) spans.push_back({z.data() + z.size(), 0});
  Inflater inf;
  bool ok = inf.start(spans);
  EXPECT_EQ(inf.consumed, 0u);
  out.assign(inf.output.begin(), inf.output.end());
  return ok;
}

TEST_F(InflaterZlib, EveryLevelAndStrategy) {
  std::mt19937 rng(11);
  const size_t sizes[] = {0, 1, 2, 100, 5000, 70000, 300000};
  for (int kind = 0; kind < 4; kind++) {
    for (size_t size : sizes) {
      std::vector<uint8_t> data = sample_data(kind, size, static_cast<uint32_t>(kind * 1000 + size));
      for (int level = 0; level <= 9; level++) {
        for (int strategy : kStrategies) {
          std::vector<uint8_t> z = zlib_compress(data, level, strategy);
          ASSERT_FALSE(z.empty());
          Result fast = fast_bytes(z);
          ASSERT_TRUE(fast.ok) << kind << " " << size << " " << level << " " << strategy;
          ASSERT_EQ(fast.out, data) << kind << " " << size << " " << level << " " << strategy;
          if (size <= 70000) {
            Result ref = reference(z);
            ASSERT_TRUE(ref.ok);
            ASSERT_EQ(ref.out, data);
          }
          std::vector<uint8_t> split;
          ASSERT_TRUE(start_split(z, rng, split));
          ASSERT_EQ(split, data);
          // A limit at the exact size passes; one byte less fails.
          EXPECT_TRUE(fast_bytes(z, size).ok);
          if (size > 0) {
            EXPECT_FALSE(fast_bytes(z, size - 1).ok);
          }
        }
      }
    }
  }
}

TEST_F(InflaterZlib, SmallWindowsAndMemLevels) {
  std::vector<uint8_t> data = sample_data(0, 200000, 5);
  for (int wbits = 9; wbits <= 15; wbits++) {
    for (int mem : {1, 9}) {
      std::vector<uint8_t> z = zlib_compress(data, 6, Z_DEFAULT_STRATEGY, wbits, mem);
      Result fast = fast_bytes(z);
      ASSERT_TRUE(fast.ok) << wbits;
      ASSERT_EQ(fast.out, data);
    }
  }
}

TEST_F(InflaterZlib, SeveralMebibytes) {
  for (int kind = 0; kind < 4; kind++) {
    std::vector<uint8_t> data = sample_data(kind, (3u << 20) + 12345, 77 + kind);
    for (int level : {1, 6, 9}) {
      std::vector<uint8_t> z = zlib_compress(data, level, Z_DEFAULT_STRATEGY);
      Result fast = fast_bytes(z);
      ASSERT_TRUE(fast.ok) << kind << " " << level;
      ASSERT_TRUE(fast.out == data) << kind << " " << level;
    }
  }
  std::vector<uint8_t> data = sample_data(1, 3u << 20, 3);
  std::vector<uint8_t> z = zlib_compress(data, 6, Z_DEFAULT_STRATEGY);
  Result ref = reference(z);
  ASSERT_TRUE(ref.ok);
  ASSERT_TRUE(ref.out == data);
}

// One mutated stream through both decoders, exact and prefix forms.
void compare(const std::vector<uint8_t>& z, const char* what) {
  Result ref = reference(z);
  Result fast = fast_bytes(z);
  ASSERT_EQ(fast.ok, ref.ok) << what;
  if (ref.ok) {
    ASSERT_EQ(fast.out, ref.out) << what;
    ASSERT_TRUE(fast_bytes(z, ref.out.size()).ok) << what;
    if (!ref.out.empty()) ASSERT_FALSE(fast_bytes(z, ref.out.size() - 1).ok) << what;
  }
  std::vector<uint8_t> ref_out;
  size_t ref_len = 0;
  bool ref_prefix = refinflate::inflate_prefix(z.data(), z.size(), ref_out, ref_len);
  bn::vector<uint8_t> out;
  size_t len = 0;
  bool prefix = Inflater::inflate_zlib_prefix(z.data(), z.size(), out, bn::png::kNoOutputLimit, len);
  ASSERT_EQ(prefix, ref_prefix) << what << " (prefix)";
  if (prefix) {
    ASSERT_EQ(len, ref_len) << what;
    ASSERT_EQ(std::vector<uint8_t>(out.begin(), out.end()), ref_out) << what;
  }
}

void mutate_and_compare(const std::vector<uint8_t>& z, std::mt19937& rng, int rounds) {
  for (int round = 0; round < rounds; round++) {
    std::vector<uint8_t> m = z;
    int op = static_cast<int>(rng() % 6);
    size_t at = rng() % m.size();
    switch (op) {
      case 0:
        m[at] ^= static_cast<uint8_t>(1u << (rng() % 8));
        break;
      case 1:
        for (int k = 0; k < 3; k++) m[rng() % m.size()] ^= static_cast<uint8_t>(1u << (rng() % 8));
        break;
      case 2:
        m[at] = static_cast<uint8_t>(rng());
        break;
      case 3:
        m.resize(at);
        break;
      case 4:
        m.insert(m.end() - (m.size() >= 4 ? 4 : m.size()), static_cast<uint8_t>(rng()));
        break;
      default:
        m.erase(m.begin() + static_cast<long>(at));
        break;
    }
    compare(m, "mutated");
    if (::testing::Test::HasFatalFailure()) return;
    // The same with the trailer fixed to what the deflate data decodes to, so mutations that
    // keep the data decodable are compared on their bytes.
    std::vector<uint8_t> ref_out;
    if (m.size() >= 6 && !refinflate::inflate_exact(m.data(), m.size(), ref_out)) {
      uint32_t a = adler(ref_out);
      for (int i = 0; i < 4; i++) m[m.size() - 4 + i] = static_cast<uint8_t>(a >> (24 - 8 * i));
      compare(m, "mutated, trailer fixed");
      if (::testing::Test::HasFatalFailure()) return;
    }
    // Followed by other data, for the prefix form.
    m.push_back(static_cast<uint8_t>(rng()));
    m.push_back(static_cast<uint8_t>(rng()));
    compare(m, "mutated, extended");
    if (::testing::Test::HasFatalFailure()) return;
  }
}

TEST_F(InflaterZlib, MutatedStreamsAgreeWithTheReference) {
  std::mt19937 rng(2024);
  const size_t sizes[] = {0, 1, 40, 700, 3000};
  for (int kind = 0; kind < 4; kind++) {
    for (size_t size : sizes) {
      std::vector<uint8_t> data = sample_data(kind, size, static_cast<uint32_t>(size + kind));
      for (int level : {0, 1, 6, 9}) {
        for (int strategy : kStrategies) {
          std::vector<uint8_t> z = zlib_compress(data, level, strategy);
          mutate_and_compare(z, rng, 40);
          if (HasFatalFailure()) return;
        }
      }
    }
  }
}

TEST_F(InflaterZlib, EveryTruncationAgreesWithTheReference) {
  std::vector<uint8_t> data = sample_data(0, 2000, 9);
  for (int strategy : kStrategies) {
    std::vector<uint8_t> z = zlib_compress(data, 9, strategy);
    for (size_t cut = 0; cut <= z.size(); cut++) {
      std::vector<uint8_t> m(z.begin(), z.begin() + static_cast<long>(cut));
      compare(m, "truncated");
      if (HasFatalFailure()) return;
      // The cut stream with the right trailer put back: the deflate data ends too early.
      m.insert(m.end(), z.end() - 4, z.end());
      compare(m, "truncated, trailer kept");
      if (HasFatalFailure()) return;
    }
  }
}

// Tiny streams, whose deflate data is shorter than the reader's word or a few bytes past it (the
// first refill takes it whole or a word of it, and the last bytes' loop decodes the block):
// every output length up to 24 bytes, every cut of each stream with its trailer kept, and
// mutated copies.
TEST_F(InflaterZlib, TinyStreamsAndTheirCutsAgreeWithTheReference) {
  std::mt19937 rng(6);
  for (size_t size = 0; size <= 24; size++) {
    for (int kind : {0, 1}) {
      std::vector<uint8_t> data = sample_data(kind, size, static_cast<uint32_t>(size));
      for (int strategy : {Z_DEFAULT_STRATEGY, Z_FIXED}) {
        std::vector<uint8_t> z = zlib_compress(data, 9, strategy);
        compare(z, "tiny");
        if (HasFatalFailure()) return;
        ASSERT_EQ(fast_bytes(z).out, data) << size;
        for (size_t cut = 2; cut + 4 < z.size(); cut++) {
          std::vector<uint8_t> m(z.begin(), z.begin() + static_cast<long>(cut));
          m.insert(m.end(), z.end() - 4, z.end());
          compare(m, "tiny, cut, trailer kept");
          if (HasFatalFailure()) return;
        }
        mutate_and_compare(z, rng, 20);
        if (HasFatalFailure()) return;
      }
    }
  }
}

// Each form of the block decoder's fast loop, chosen by restricting the processor's features to
// what it needs, against the reference decoder: zlib's streams of every kind of data and
// strategy (a small alphabet gives literal pairs), and mutated copies of some.
TEST_F(InflaterZlib, FastLoopFormsAgreeWithTheReference) {
  using namespace bn::png;
  const uint32_t before = cpu_features();
  const auto& variants = bn::png::inflate::kFastLoopVariants;
  bntest::for_each_variant(variants, [&](const auto& v) {
    ASSERT_EQ(pick_variant(variants, v.needs).fn, v.fn);
    cpu_restrict_features_for_tests(v.needs);
    std::mt19937 rng(99);
    for (int kind = 0; kind < 5; kind++) {
      for (size_t size : {size_t{0}, size_t{300}, size_t{9000}, size_t{100000}}) {
        std::vector<uint8_t> data = sample_data(kind < 4 ? kind : 2, size, static_cast<uint32_t>(size + kind));
        if (kind == 4) {
          for (uint8_t& b : data) b %= 6;
        }
        for (int level : {1, 6, 9}) {
          for (int strategy : kStrategies) {
            std::vector<uint8_t> z = zlib_compress(data, level, strategy);
            Result fast = fast_bytes(z);
            ASSERT_TRUE(fast.ok) << kind << " " << size << " " << level << " " << strategy;
            ASSERT_TRUE(fast.out == data) << kind << " " << size << " " << level << " " << strategy;
            if (size <= 9000) {
              compare(z, "whole");
              mutate_and_compare(z, rng, 4);
              if (HasFatalFailure()) return;
            }
          }
        }
      }
    }
  });
  cpu_restrict_features_for_tests(before);  // the variant matrix's restriction, if any
}

TEST_F(InflaterZlib, PrefixOfConcatenatedStreams) {
  std::vector<uint8_t> a = sample_data(0, 5000, 1);
  std::vector<uint8_t> b = sample_data(1, 3000, 2);
  std::vector<uint8_t> za = zlib_compress(a, 6, Z_DEFAULT_STRATEGY);
  std::vector<uint8_t> zb = zlib_compress(b, 6, Z_DEFAULT_STRATEGY);
  std::vector<uint8_t> both = za;
  both.insert(both.end(), zb.begin(), zb.end());
  bn::vector<uint8_t> out;
  size_t len = 0;
  ASSERT_TRUE(Inflater::inflate_zlib_prefix(both.data(), both.size(), out, a.size(), len));
  EXPECT_EQ(len, za.size());
  EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.end()), a);
  ASSERT_TRUE(Inflater::inflate_zlib_prefix(both.data() + len, both.size() - len, out, b.size(), len));
  EXPECT_EQ(len, zb.size());
  EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.end()), b);
}

TEST_F(InflaterZlib, LimitKeepsMemorySmall) {
  // 16 MiB of zeros in a few KiB: with a small limit the decoder stops early.
  uint64_t baseline = live_bytes_baseline();
  std::vector<uint8_t> zeros(16u << 20, 0);
  std::vector<uint8_t> z = zlib_compress(zeros, 9, Z_DEFAULT_STRATEGY);
  host().reset_peak();
  EXPECT_FALSE(fast_bytes(z, 4096).ok);
  EXPECT_LT(host().stats().peak_bytes, baseline + 64u * 1024);
  // A small stream with a huge limit reserves no more than it could produce.
  std::vector<uint8_t> small = zlib_compress(sample_data(0, 1000, 4), 9, Z_DEFAULT_STRATEGY);
  host().reset_peak();
  EXPECT_TRUE(fast_bytes(small, uint64_t{1} << 40).ok);
  // The output is reserved at most 1032 bytes per input byte; the rest is the decode tables.
  EXPECT_LT(host().stats().peak_bytes, baseline + 1032u * small.size() + 64 * 1024);
  EXPECT_EQ(host().stats().live_bytes, baseline);
}

TEST_F(InflaterZlib, RefusedMemoryFailsTheDecode) {
  uint64_t baseline = live_bytes_baseline();
  std::vector<uint8_t> zeros(4u << 20, 0);
  std::vector<uint8_t> z = zlib_compress(zeros, 9, Z_DEFAULT_STRATEGY);
  host().set_budget(1u << 20);
  EXPECT_FALSE(fast_bytes(z).ok);
  EXPECT_FALSE(fast_bytes(z, zeros.size()).ok);
  host().set_budget(0);
  EXPECT_EQ(host().stats().live_bytes, baseline);
  EXPECT_TRUE(fast_bytes(z).ok);
}

}  // namespace
#endif
