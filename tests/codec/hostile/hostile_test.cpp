// Files that claim more than they hold cost no more than what their data backs: refused before
// any large request, or loaded as the legitimate files they are.
#include <gtest/gtest.h>

#include "codec/backing.h"
#include "codec/deflate/inflater.h"
#include "codec/image.h"
#include "tests/codec/hostile/hostile_cases.h"
#include "tests/support/test_support.h"

namespace {

class Hostile : public bntest::HostTest {
 protected:
  struct Cost {
    bool ok = false;
    uint64_t pixels = 0;
    bnhost::AllocStats stats;  // counted from the load's start, the fixed tables left out
  };

  Cost load(const std::vector<uint8_t>& bytes) {
    host().reset();  // counters from zero; the host stays installed
    bn::png::Inflater::fixed_literal_table();
    bn::png::Inflater::fixed_distance_table();
    const uint64_t before = host().stats().live_bytes;
    host().set_budget(before + hostile::kCaseBudget);
    Cost cost;
    {
      bn::png::Image image;
      cost.ok = bn::png::load_memory(bytes.data(), bytes.size(), image);
      cost.pixels = uint64_t(image.width) * image.height;
      if (!cost.ok) EXPECT_EQ(image.pixels.data(), nullptr);
    }
    cost.stats = host().stats();
    cost.stats.peak_bytes -= before;
    EXPECT_EQ(host().stats().live_bytes, before);
    return cost;
  }
};

// Each case as its outcome says, with its peak and largest request within 64 MiB plus what its
// bytes can fill plus the pixels it loads; a legitimate canvas beyond the budget is the one
// request refused.
TEST_F(Hostile, EveryCaseCostsNoMoreThanItsDataBacks) {
  for (const hostile::Case& c : hostile::cases(false)) {
    SCOPED_TRACE(c.name);
    ASSERT_LT(c.bytes.size(), 1u << 20);
    const Cost cost = load(c.bytes);
    const uint64_t bound = bn::rgba_bytes_backed(c.bytes.size()) + 4 * cost.pixels;
    switch (c.outcome) {
      case hostile::Outcome::Loads:
        EXPECT_TRUE(cost.ok);
        EXPECT_EQ(cost.stats.refused, 0u);
        break;
      case hostile::Outcome::Refused:
        EXPECT_FALSE(cost.ok);
        EXPECT_EQ(cost.stats.refused, 0u);
        EXPECT_LE(cost.stats.peak_bytes, bn::kUnprovenBytes);
        break;
      case hostile::Outcome::CanvasRefusedByHost:
        EXPECT_FALSE(cost.ok);
        EXPECT_EQ(cost.stats.refused, 1u);
        EXPECT_GT(cost.stats.largest_request, hostile::kCaseBudget);
        continue;
    }
    EXPECT_LE(cost.stats.largest_request, bound);
    EXPECT_LE(cost.stats.peak_bytes, bound);
  }
}

// A still image whose stream inflates to far fewer bytes than its rows need: 1032 x its data
// is already less than the image needs, so it must be refused before anything is inflated.
TEST_F(Hostile, PngBombIsRefusedBeforeInflating) {
  const std::vector<uint8_t> bomb = hostile::png_bomb(100000000);
  if (bomb.empty()) GTEST_SKIP() << "zlib is not linked: the bomb cannot be built; skipped";
  const Cost cost = load(bomb);
  EXPECT_FALSE(cost.ok);
  EXPECT_EQ(cost.stats.refused, 0u);
  EXPECT_LE(cost.stats.peak_bytes, 2 * bomb.size() + (1u << 20));
}

}  // namespace
