#include "codec/png/unfilter.h"

#include "tests/support/test_support.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <random>
#include <vector>

namespace {

using bn::png::unfilter_row_plain;
using bn::png::unfilter_row_to;
using Bytes = std::vector<uint8_t>;

struct Case {
  const char* name;
  uint32_t filter;
  size_t bpp;
  Bytes src;
  Bytes prev;  // empty: no previous row
  Bytes expected;
};

TEST(Unfilter, KnownRows) {
  const std::vector<Case> cases = {
      {"none copies", 0, 1, {1, 2, 3}, {9, 9, 9}, {1, 2, 3}},
      {"sub adds left", 1, 1, {1, 2, 3}, {}, {1, 3, 6}},
      {"sub bpp 4 on a 3-byte row copies", 1, 4, {7, 8, 9}, {}, {7, 8, 9}},
      {"sub wraps modulo 256", 1, 1, {200, 100}, {}, {200, 44}},
      {"up adds up", 2, 1, {1, 2, 3}, {10, 20, 30}, {11, 22, 33}},
      {"up on the first row copies", 2, 1, {1, 2, 3}, {}, {1, 2, 3}},
      {"average 255 + 255 does not overflow", 3, 1, {255, 1}, {0, 255}, {255, 0}},
      {"average first row adds left / 2", 3, 1, {10, 10, 10}, {}, {10, 15, 17}},
      {"average left bytes add up / 2", 3, 2, {1, 1, 0}, {5, 7, 9}, {3, 4, 6}},
      // byte 1: a = 10, b = 20, c = 15, so pa = pb = 5 and pc = 0: c
      {"paeth picks c", 4, 1, {251, 0}, {15, 20}, {10, 15}},
      {"paeth a = b = c", 4, 1, {0, 1}, {7, 7}, {7, 8}},
      {"paeth a = 0, b = c = 3", 4, 1, {253, 5}, {3, 3}, {0, 5}},
      {"paeth first row is sub", 4, 1, {1, 2, 3}, {}, {1, 3, 6}},
      {"paeth left bytes add up", 4, 3, {1, 1, 1, 0}, {5, 6, 7, 8}, {6, 7, 8, 8}},
  };
  for (const Case& c : cases) {
    for (int fast = 0; fast < 2; fast++) {
      Bytes dst(c.src.size(), 0xEE);
      const uint8_t* prev = c.prev.empty() ? nullptr : c.prev.data();
      const bool ok = fast ? unfilter_row_to(c.filter, dst.data(), c.src.data(), prev, c.src.size(), c.bpp)
                           : unfilter_row_plain(c.filter, dst.data(), c.src.data(), prev, c.src.size(), c.bpp);
      EXPECT_TRUE(ok) << c.name;
      EXPECT_EQ(dst, c.expected) << c.name << (fast ? " (fast)" : " (plain)");
    }
  }
}

TEST(Unfilter, PaethTieBetweenUpAndUpperLeftGoesToUp) {
  // Byte 1: a = 6, b = 0, c = 4, so p = 2, pa = 4, pb = 2, pc = 2: the tie goes to b.
  const uint8_t prev[2] = {4, 0};
  const uint8_t src[2] = {2, 100};  // byte 0: 2 + up 4 = 6
  uint8_t dst[2];
  for (int fast = 0; fast < 2; fast++) {
    const bool ok = fast ? unfilter_row_to(4, dst, src, prev, 2, 1) : unfilter_row_plain(4, dst, src, prev, 2, 1);
    ASSERT_TRUE(ok);
    EXPECT_EQ(dst[0], 6);
    EXPECT_EQ(dst[1], 100);  // predictor b = 0, not c = 4
  }
}

TEST(Unfilter, BadFilterTypeLeavesDestinationAlone) {
  const uint8_t src[3] = {1, 2, 3};
  for (uint32_t type : {5u, 255u, 256u}) {
    uint8_t dst[3] = {0xAA, 0xAA, 0xAA};
    EXPECT_FALSE(unfilter_row_to(type, dst, src, nullptr, 3, 1));
    EXPECT_FALSE(unfilter_row_plain(type, dst, src, nullptr, 3, 1));
    EXPECT_EQ(dst[0], 0xAA);
    EXPECT_EQ(dst[2], 0xAA);
  }
}

TEST(Unfilter, EmptyRowIsAcceptedForEveryType) {
  uint8_t dst[1] = {0x55};
  for (uint32_t type = 0; type <= 4; type++) {
    EXPECT_TRUE(unfilter_row_to(type, dst, dst, nullptr, 0, 3));
    EXPECT_EQ(dst[0], 0x55);
  }
}

// The fast forms against the plain definition: every filter, bpp 1 to 8, rows of many lengths
// (shorter than a pixel, not a whole number of pixels, long), with and without a previous row.
TEST(Unfilter, FastMatchesPlainOnRandomRows) {
  std::mt19937 rng(12345);
  std::uniform_int_distribution<int> byte(0, 255);
  for (size_t bpp = 1; bpp <= 8; bpp++) {
    for (size_t length : {size_t(0), size_t(1), bpp - 1, bpp, bpp + 1, 3 * bpp + 2, size_t(257), size_t(1000)}) {
      for (uint32_t type = 0; type <= 4; type++) {
        for (int with_prev = 0; with_prev < 2; with_prev++) {
          Bytes src(length), prev(length);
          for (auto& b : src) b = static_cast<uint8_t>(byte(rng));
          for (auto& b : prev) b = static_cast<uint8_t>(byte(rng));
          // Runs of equal bytes make Paeth ties common.
          if (length > 4) prev[2] = prev[1] = prev[0];
          Bytes a(length + 1, 0), b(length + 1, 0);
          const uint8_t* p = with_prev ? prev.data() : nullptr;
          ASSERT_TRUE(unfilter_row_to(type, a.data(), src.data(), p, length, bpp));
          ASSERT_TRUE(unfilter_row_plain(type, b.data(), src.data(), p, length, bpp));
          ASSERT_EQ(a, b) << "type " << type << " bpp " << bpp << " length " << length << " prev " << with_prev;
        }
      }
    }
  }
}

}  // namespace

namespace {

// Each form of the row filters behind unfilter_row_to against the plain definition, whatever
// this run selected: Paeth on 3-, 4-, 6- and 8-byte pixels and Up, rows of every length up to a few
// vector steps and some long ones, on random bytes, on bytes from a small set (ties) and on
// flat stretches.
TEST(Unfilter, EveryRowFormMatchesPlain) {
  std::mt19937 rng(77);
  auto check = [&](const char* name, uint32_t type, size_t bpp, const auto& table) {
    SCOPED_TRACE(name);
    bntest::for_each_variant(table, [&](const auto& v) {
      // Random bytes; bytes from a small set (ties); flat stretches: a previous row of runs of
      // one pixel and filtered bytes mostly 0, each break of a run at a random place.
      const char* kinds[] = {"random", "ties", "flat"};
      for (int kind = 0; kind < 3; kind++) {
        for (size_t length = bpp; length < 3000; length += length < 200 ? 1 : 997) {
          Bytes src(length), prev(length);
          for (auto& b : src) b = static_cast<uint8_t>(kind == 1 ? rng() % 3 * 127 : rng());
          for (auto& b : prev) b = static_cast<uint8_t>(kind == 1 ? rng() % 3 * 127 : rng());
          if (kind == 2) {
            for (size_t i = bpp; i < length; i++) {
              if (rng() % 40 != 0) prev[i] = prev[i - bpp];
              if (rng() % 60 != 0) src[i] = 0;
            }
          }
          Bytes got(length + 8, 0xEE), want(length + 8, 0xEE);
          v.fn(got.data(), src.data(), prev.data(), length);
          ASSERT_TRUE(unfilter_row_plain(type, want.data(), src.data(), prev.data(), length, bpp));
          ASSERT_EQ(got, want) << "length " << length << " (" << kinds[kind] << ")";
        }
      }
    });
  };
  check("paeth 3", 4, 3, bn::png::kPaeth3Variants);
  check("paeth 4", 4, 4, bn::png::kPaeth4Variants);
  check("paeth 6", 4, 6, bn::png::kPaeth6Variants);
  check("paeth 8", 4, 8, bn::png::kPaeth8Variants);
  check("up", 2, 1, bn::png::kUpRowVariants);
}

}  // namespace

namespace {

// Every Paeth neighbourhood (a, b, c) on every byte lane, for the forms of 3-, 4-, 6- and 8-byte pixels
// (each lane its own vector arithmetic), and for every pixel size through unfilter_row_to. A row
// is built backwards from the bytes it must reconstruct to (src = wanted - predictor, the
// predictor as the format defines it), so the left bytes a are chosen as freely as the previous
// row. Lane k of the previous row alternates pixels of c and b, for its own pair (b, c), and the
// wanted row runs a through all 256 values on both the (b, c) and the (c, b) pixels.
struct PaethRow {
  Bytes src, prev, wanted;
};

void paeth_row_for(const std::vector<std::pair<int, int>>& pairs, size_t bpp, PaethRow& r) {
  const size_t pixels = 513, n = pixels * bpp;
  r.src.resize(n);
  r.prev.resize(n);
  r.wanted.resize(n);
  for (size_t j = 0; j < pixels; j++) {
    for (size_t k = 0; k < bpp; k++) {
      const std::pair<int, int> bc = pairs[k % pairs.size()];
      r.prev[j * bpp + k] = static_cast<uint8_t>(j % 2 ? bc.first : bc.second);
      r.wanted[j * bpp + k] = static_cast<uint8_t>(j / 2);
    }
  }
  for (size_t i = 0; i < n; i++) {
    const int a = i >= bpp ? r.wanted[i - bpp] : 0;
    const int b = r.prev[i];
    const int c = i >= bpp ? r.prev[i - bpp] : 0;
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    r.src[i] = static_cast<uint8_t>(r.wanted[i] - (pa <= pb && pa <= pc ? a : pb <= pc ? b : c));
  }
}

TEST(Unfilter, PaethFormsMatchPlainOnEveryNeighbourhood) {
  std::vector<std::pair<int, int>> all;
  for (int b = 0; b < 256; b++) {
    for (int c = b; c < 256; c++) all.push_back({b, c});
  }
  PaethRow r;
  for (size_t bpp : {1, 2, 3, 4, 6, 8}) {
    SCOPED_TRACE("bpp " + std::to_string(bpp));
    Bytes got;
    auto check = [&](const char* form, const auto& reconstruct) {
      got.assign(r.src.size() + 8, 0xEE);
      reconstruct(got.data());
      ASSERT_TRUE(std::equal(r.wanted.begin(), r.wanted.end(), got.begin())) << form;
      ASSERT_EQ(got[r.src.size()], 0xEE) << form;
    };
    for (size_t first = 0; first < all.size(); first += bpp) {
      const std::vector<std::pair<int, int>> pairs(all.begin() + first,
                                                   all.begin() + std::min(all.size(), first + bpp));
      paeth_row_for(pairs, bpp, r);
      const size_t n = r.src.size();
      SCOPED_TRACE("b " + std::to_string(pairs[0].first) + " c " + std::to_string(pairs[0].second));
      check("plain", [&](uint8_t* dst) { unfilter_row_plain(4, dst, r.src.data(), r.prev.data(), n, bpp); });
      check("unfilter_row_to", [&](uint8_t* dst) { unfilter_row_to(4, dst, r.src.data(), r.prev.data(), n, bpp); });
      const auto* table = bpp == 3   ? &bn::png::kPaeth3Variants
                          : bpp == 4 ? &bn::png::kPaeth4Variants
                          : bpp == 6 ? &bn::png::kPaeth6Variants
                          : bpp == 8 ? &bn::png::kPaeth8Variants
                                     : nullptr;
      if (table != nullptr) {
        bntest::for_each_variant(*table, [&](const auto& v) {
          check(v.name, [&](uint8_t* dst) { v.fn(dst, r.src.data(), r.prev.data(), n); });
        });
      }
    }
  }
}

}  // namespace

namespace {

// Every Average neighbourhood (left a, up b) on every byte of the pixel, for every pixel size:
// the row is built backwards from the bytes it must reconstruct to, pixel j wanting j mod 256
// and its up byte j / 256, so that the pairs (a, b) of pixels 1 to 65536 are all 65536 pairs.
TEST(Unfilter, AverageMatchesPlainOnEveryNeighbourhood) {
  const size_t pixels = 65537;
  for (size_t bpp : {1, 2, 3, 4, 6, 8}) {
    const size_t n = pixels * bpp;
    Bytes src(n), prev(n), wanted(n);
    for (size_t i = 0; i < n; i++) {
      wanted[i] = static_cast<uint8_t>(i / bpp);
      prev[i] = static_cast<uint8_t>(i / bpp / 256);
    }
    for (size_t i = 0; i < n; i++) {
      const int a = i >= bpp ? wanted[i - bpp] : 0;
      src[i] = static_cast<uint8_t>(wanted[i] - (a + prev[i]) / 2);
    }
    Bytes got(n + 8, 0xEE), plain(n + 8, 0xEE);
    ASSERT_TRUE(unfilter_row_to(3, got.data(), src.data(), prev.data(), n, bpp));
    ASSERT_TRUE(unfilter_row_plain(3, plain.data(), src.data(), prev.data(), n, bpp));
    EXPECT_TRUE(std::equal(wanted.begin(), wanted.end(), got.begin())) << "bpp " << bpp;
    EXPECT_EQ(got, plain) << "bpp " << bpp;
    EXPECT_EQ(got[n], 0xEE) << "bpp " << bpp << ": written past the row";
  }
}

}  // namespace
