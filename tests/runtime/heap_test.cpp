// The probe heap against memory maps written by the simulated host. Block headers land at the
// map's addresses inside the host's window, so the addresses here are the boot machine's.
#include <stdint.h>

#include <string>
#include <utility>
#include <vector>

#include "runtime/heap.h"
#include "tests/support/test_support.h"

namespace {

// Builds the probe heap from memory maps and compares its block list, cursor and byte counts with
// values worked out by hand. A test writes a map into the host, resets the heap so that it reads
// the map, then allocates and walks the list from gHeapHead. Each block is a 32-byte header
// followed by its payload, so a lone range of 0x1000 bytes gives a size of 0xFE0. This struct
// holds one block as a test expects it, with the size counting payload only. The heap's state is
// global and is cleared after each test.
struct Block {
  uint64_t address;  // host address of the header
  uint64_t size;
  bool operator==(const Block& o) const { return address == o.address && size == o.size; }
};

// Lets a failed comparison print blocks in hex, as the tables write them; the stream is set back
// to decimal for whatever is printed next.
std::ostream& operator<<(std::ostream& os, const Block& b) {
  return os << std::hex << "{0x" << b.address << ", 0x" << b.size << "}" << std::dec;
}

using Blocks = std::vector<Block>;
using Ranges64 = std::vector<std::pair<uint64_t, uint64_t>>;
using Ranges32 = std::vector<std::pair<uint32_t, uint32_t>>;

// 64 bits wide, so that products such as 4 * kGiB do not wrap.
const uint64_t kGiB = 1ull << 30;

class HeapTest : public bntest::HostTest {
 protected:
  // Runs before the base TearDown, so no heap pointer from this test is left for the next one.
  void TearDown() override {
    gHeapInitialized = false;  // the next user rebuilds from its own map
    gHeapHead = gHeapCursor = nullptr;
    HostTest::TearDown();
  }
  // The map must be written before the reset, since a heap that is already built does not look at
  // it again.
  void use_ranges(const Ranges64& r, uint32_t total = 0) {
    bnhost::write_range_map(host().memory_map(), total, r);
    bn_probe_heap_reset();
  }
  void use_legacy(const Ranges32& r, uint32_t total = 0) {
    bnhost::write_legacy_map(host().memory_map(), total, r);
    bn_probe_heap_reset();
  }
  // Turns a pointer into a boot machine address by its offset from the start of the host's window.
  // The pointer must lie in that window, so callers check for null first.
  uint64_t address_of(const void* p) {
    return static_cast<uint64_t>(static_cast<const uint8_t*>(p) - host().memory_base());
  }
  // The block list, checked for the links and alignment every header must keep.
  Blocks blocks() {
    Blocks out;
    HeapBlock* prev = nullptr;
    // Lists blocks in use as well as free ones. Addresses must rise strictly along the list,
    // whatever order the map gave.
    for (HeapBlock* b = gHeapHead; b != nullptr; b = b->next) {
      EXPECT_EQ(b->prev, prev);
      EXPECT_EQ(address_of(b) % 16, 0u);
      EXPECT_EQ(b->size % 16, 0u);
      if (prev != nullptr) EXPECT_GT(address_of(b), address_of(prev));
      out.push_back(Block{address_of(b), b->size});
      prev = b;
    }
    return out;
  }
};

TEST_F(HeapTest, BuildsBlocksFromTheMap) {
  struct Case {
    const char* label;
    bool legacy;
    Ranges64 ranges;
    uint32_t total;
    Blocks expect;
  };
  // Starts are raised to 0x300000 and rounded up to 16, ends are rounded down, and at least 64
  // bytes must remain: a header and 32 bytes of payload. So 0x300008 with length 0x48 becomes
  // 0x300010 to 0x300050, size 0x20, while length 0x47 ends at 0x300040 and is dropped. With no
  // usable range the total serves as the top of memory, and if that is too small, 64 MiB does:
  // 0x4000000 - 0x300000 - 0x20 = 0x3CFFFE0.
  const Case cases[] = {
      {"range from 1 MiB is cut at the floor", false, {{0x100000, 0x700000}}, 0, {{0x300000, 0x4FFFE0}}},
      {"touching ranges merge", false, {{0x400000, 0x100000}, {0x500000, 0x100000}}, 0, {{0x400000, 0x1FFFE0}}},
      {"touching ranges merge in either order", false, {{0x500000, 0x100000}, {0x400000, 0x100000}}, 0,
       {{0x400000, 0x1FFFE0}}},
      {"contained range adds nothing", false, {{0x400000, 0x200000}, {0x450000, 0x10000}}, 0, {{0x400000, 0x1FFFE0}}},
      {"overlap extends", false, {{0x400000, 0x100000}, {0x480000, 0x100000}}, 0, {{0x400000, 0x17FFE0}}},
      {"range ending at the floor is ignored", false, {{0x200000, 0x100000}, {0x800000, 0x1000}}, 0,
       {{0x800000, 0xFE0}}},
      {"unaligned base rounds up", false, {{0x300008, 0x48}}, 0, {{0x300010, 0x20}}},
      {"too little room: fallback", false, {{0x300008, 0x47}}, 0, {{0x300000, 0x3CFFFE0}}},
      {"unaligned length rounds down", false, {{0x400004, 0x1000}}, 0, {{0x400010, 0xFD0}}},
      {"separate ranges in address order", false, {{0x900000, 0x1000}, {0x500000, 0x2000}, {0x500000, 0x3000}}, 0,
       {{0x500000, 0x2FE0}, {0x900000, 0xFE0}}},
      {"zero length skipped", false, {{0x400000, 0}, {0x600000, 0x100}}, 0, {{0x600000, 0xE0}}},
      {"wrapping end skipped", false, {{0xFFFFFFFFFFFFF000ull, 0x2000}, {0x600000, 0x100}}, 0, {{0x600000, 0xE0}}},
      {"above 4 GiB", false, {{4 * kGiB, 0x10000}, {0x400000, 0x1000}}, 0, {{0x400000, 0xFE0}, {4 * kGiB, 0xFFE0}}},
      {"no ranges, no total: 64 MiB", true, {}, 0, {{0x300000, 0x3CFFFE0}}},
      {"total just above the floor: 64 MiB", true, {}, 0x300035, {{0x300000, 0x3CFFFE0}}},
      {"total at the floor: 64 MiB", true, {}, 0x300000, {{0x300000, 0x3CFFFE0}}},
      {"smallest total kept", true, {}, 0x300040, {{0x300000, 0x20}}},
      {"total memory as top", true, {}, 0x8000008, {{0x300000, 0x7CFFFE0}}},
      {"legacy ranges", true, {{0x100000, 0x1000000}, {0x2000000, 0x100000}}, 0,
       {{0x300000, 0xDFFFE0}, {0x2000000, 0xFFFE0}}},
      {"legacy range ending at the floor", true, {{0x0, 0x300000}}, 0x8000000, {{0x300000, 0x7CFFFE0}}},
      {"legacy range reaching 4 GiB", true, {{0xFFFFF000u, 0x1000}}, 0, {{0xFFFFF000u, 0xFE0}}},
  };
  for (const Case& c : cases) {
    if (c.legacy) {
      Ranges32 r;
      // Legacy entries are 32 bits wide, so a legacy case must keep its numbers within that. Their
      // end may still need 33 bits, as 0xFFFFF000 + 0x1000 does.
      for (auto& p : c.ranges) r.push_back({static_cast<uint32_t>(p.first), static_cast<uint32_t>(p.second)});
      use_legacy(r, c.total);
    } else {
      use_ranges(c.ranges, c.total);
    }
    EXPECT_EQ(blocks(), c.expect) << c.label;
    // The search for the first allocation starts at the lowest block.
    EXPECT_EQ(gHeapCursor, gHeapHead) << c.label;
    EXPECT_TRUE(gHeapInitialized);
    for (HeapBlock* b = gHeapHead; b != nullptr; b = b->next) EXPECT_EQ(b->is_free, 1) << c.label;
  }
}

TEST_F(HeapTest, RangeMagicWithoutCountFallsBackToLegacyRanges) {
  BootMemoryMap& map = host().memory_map();
  bnhost::write_legacy_map(map, 0, {{0x400000, 0x1000}});
  map.range_magic = BN_HOST_RANGE_MAGIC;
  map.range_count = 0;
  // A filled entry that must be ignored because the count is zero; reading it would give a block
  // at 0x800000.
  map.ranges[0] = BootMemoryRange{0x800000, 0x1000};
  bn_probe_heap_reset();
  EXPECT_EQ(blocks(), Blocks({{0x400000, 0xFE0}}));

  bnhost::write_range_map(map, 0, {{0x800000, 0x1000}});
  map.legacy_count = 1;
  map.legacy_ranges[0] = BootLegacyRange{0x400000, 0x1000};
  bn_probe_heap_reset();
  EXPECT_EQ(blocks(), Blocks({{0x800000, 0xFE0}})) << "64-bit ranges take precedence";
}

TEST_F(HeapTest, CountsAreCappedAtTheTableSizes) {
  BootMemoryMap& map = host().memory_map();
  Ranges32 legacy;
  // Gaps between the ranges keep them from merging, so the number of blocks equals the number of
  // entries read.
  for (uint32_t i = 0; i < 16; i++) legacy.push_back({0x400000 + i * 0x10000, 0x100});
  bnhost::write_legacy_map(map, 0, legacy);
  map.legacy_count = 0xFFFFFFFF;
  bn_probe_heap_reset();
  EXPECT_EQ(blocks().size(), 16u);

  Ranges64 ranges;
  for (uint64_t i = 0; i < 64; i++) ranges.push_back({0x400000 + i * 0x10000, 0x100});
  bnhost::write_range_map(map, 0, ranges);
  map.range_count = 0xFFFFFFFF;
  bn_probe_heap_reset();
  Blocks b = blocks();
  ASSERT_EQ(b.size(), 64u);
  // The last entry is used too, so the cap is not one short.
  EXPECT_EQ(b.back(), (Block{0x400000 + 63 * 0x10000, 0xE0}));
}

TEST_F(HeapTest, BuiltLazilyByTheFirstCall) {
  bnhost::write_range_map(host().memory_map(), 0, {{0x400000, 0x1000}});
  // With the flag cleared, even a statistics call has to build the heap before it can answer.
  gHeapInitialized = false;
  EXPECT_EQ(bn_probe_heap_total_bytes(), 0xFE0u);
  EXPECT_TRUE(gHeapInitialized);
  bnhost::write_range_map(host().memory_map(), 0, {{0x500000, 0x2000}});
  EXPECT_EQ(bn_probe_heap_total_bytes(), 0xFE0u) << "a built heap does not reread the map";
  bn_probe_heap_reset();
  EXPECT_EQ(bn_probe_heap_total_bytes(), 0x1FE0u);
}

TEST_F(HeapTest, FirstAllocationSplitsAFreshBlock) {
  use_ranges({{0x400000, 0x100000}});
  // One byte is rounded up to 16. The payload follows the 32-byte header, and the rest gets its
  // own header at 0x400000 + 32 + 16 = 0x400030, which costs the total another 32 bytes.
  void* p = bn_probe_heap_alloc(1);
  EXPECT_EQ(address_of(p), 0x400020u);
  EXPECT_EQ(blocks(), Blocks({{0x400000, 16}, {0x400030, 0x100000 - 32 - 16 - 32}}));
  EXPECT_EQ(address_of(gHeapCursor), 0x400030u);
  EXPECT_EQ(gHeapHead->is_free, 0);
  EXPECT_EQ(gHeapHead->next->is_free, 1);
  EXPECT_EQ(bn_probe_heap_free_bytes(), 0x100000u - 32 - 16 - 32);
  EXPECT_EQ(bn_probe_heap_total_bytes(), 0x100000u - 32 - 32);
}

TEST_F(HeapTest, SmallRemainderHandsOutTheWholeBlock) {
  use_ranges({{0x400000, 0x60}, {0x500000, 0x1000}});  // a 64-byte block, then a larger one
  // A split needs 48 bytes beyond the request, for a new header and 16 bytes of payload. Here only
  // 32 would be left over, so the caller gets all 64.
  void* p = bn_probe_heap_alloc(24);                     // need 32; 64 < 32 + 48
  EXPECT_EQ(address_of(p), 0x400020u);
  EXPECT_EQ(blocks(), Blocks({{0x400000, 64}, {0x500000, 0xFE0}}));
  EXPECT_EQ(address_of(gHeapCursor), 0x500000u);
  // Exactly need + 48 splits.
  use_ranges({{0x400000, 0x70}});  // an 80-byte block
  p = bn_probe_heap_alloc(32);
  EXPECT_EQ(blocks(), Blocks({{0x400000, 32}, {0x400040, 16}}));
}

TEST_F(HeapTest, NextFitWrapsAndExhausts) {
  use_ranges({{0x400000, 0x60}, {0x500000, 0x1020}});  // blocks of 64 and 4096 bytes
  struct Step {
    size_t request;
    uint64_t payload;  // host address, 0 for null
    uint64_t cursor;   // header address of the cursor afterwards
  };
  // The steps depend on each other. 100 rounds to 112 and leaves 4096 - 112 - 32 = 3952; 3900
  // rounds to 3904 and leaves 48, just enough for a header and 16 bytes. The failing last step
  // leaves the cursor where it was.
  const Step steps[] = {
      {100, 0x500020, 0x500090},   // the 64-byte block is too small; split the big one
      {3900, 0x5000B0, 0x500FF0},  // leaves exactly 48: split, a 16-byte rest
      {64, 0x400020, 0x500000},    // the rest is too small: wrap to the head, take it whole
      {16, 0x501010, 0x400000},    // past the blocks in use to the 16-byte rest; last block: cursor to head
      {1, 0, 0x400000},            // every block in use
  };
  for (const Step& s : steps) {
    void* p = bn_probe_heap_alloc(s.request);
    EXPECT_EQ(p == nullptr ? 0 : address_of(p), s.payload) << s.request;
    EXPECT_EQ(address_of(gHeapCursor), s.cursor) << s.request;
    if (p != nullptr) EXPECT_EQ(address_of(p) % 16, 0u);
  }
  EXPECT_EQ(blocks(), Blocks({{0x400000, 64}, {0x500000, 112}, {0x500090, 3904}, {0x500FF0, 16}}));
  EXPECT_EQ(bn_probe_heap_free_bytes(), 0u);
  EXPECT_EQ(bn_probe_heap_total_bytes(), 64u + 112 + 3904 + 16);
  EXPECT_EQ(bn_probe_heap_alloc(0), nullptr);

  bn_probe_heap_reset();
  // The split pieces are one block of 4096 bytes again, because the reset builds the list anew
  // from the map.
  EXPECT_EQ(blocks(), Blocks({{0x400000, 64}, {0x500000, 0x1000}})) << "a reset frees everything";
  EXPECT_EQ(bn_probe_heap_free_bytes(), 64u + 0x1000);
}

TEST_F(HeapTest, RequestsThatCannotFit) {
  use_legacy({}, 0x300040);  // one fallback block of 32 bytes
  EXPECT_EQ(bn_probe_heap_alloc(0), nullptr);
  EXPECT_EQ(bn_probe_heap_alloc(33), nullptr);
  // Rounding SIZE_MAX up to 16 would wrap to zero. SIZE_MAX - 15 is already a multiple of 16, but
  // adding the 48 bytes for a split would wrap. Both must fail rather than pass as small requests.
  EXPECT_EQ(bn_probe_heap_alloc(SIZE_MAX), nullptr);
  EXPECT_EQ(bn_probe_heap_alloc(SIZE_MAX - 15), nullptr);
  void* p = bn_probe_heap_alloc(32);
  EXPECT_EQ(address_of(p), 0x300020u);
  EXPECT_EQ(bn_probe_heap_alloc(1), nullptr);
  // The only block is also the last, so the cursor returns to it, and the failed request does not
  // move it.
  EXPECT_EQ(address_of(gHeapCursor), 0x300000u);
}

TEST_F(HeapTest, StatisticsAboveFourGiB) {
  use_ranges({{4 * kGiB, 8 * kGiB}, {0x400000, 0x1000}});
  EXPECT_EQ(bn_probe_heap_total_bytes64(), 8 * kGiB - 32 + 0xFE0);
  // The 32-bit counts stop at their maximum when the 64-bit value does not fit, instead of
  // dropping the high bits.
  EXPECT_EQ(bn_probe_heap_total_bytes(), 0xFFFFFFFFu);
  EXPECT_EQ(bn_probe_heap_free_bytes64(), 8 * kGiB - 32 + 0xFE0);
  EXPECT_EQ(bn_probe_heap_free_bytes(), 0xFFFFFFFFu);

  // The low block is first in the list although the map names it second. An exact fit leaves
  // nothing to split, and the cursor moves on to the block at 4 GiB.
  EXPECT_EQ(address_of(bn_probe_heap_alloc(0xFE0)), 0x400020u) << "the low block, whole";
  EXPECT_EQ(address_of(gHeapCursor), 4 * kGiB);
  void* big = bn_probe_heap_alloc(6 * kGiB);
  EXPECT_EQ(address_of(big), 4 * kGiB + 32);
  // What is left of the high block after its own header, the 6 GiB payload and the header of the
  // rest: 2 GiB - 64.
  uint64_t free64 = 8 * kGiB - 32 - 6 * kGiB - 32;
  EXPECT_EQ(bn_probe_heap_free_bytes64(), free64);
  EXPECT_EQ(bn_probe_heap_free_bytes(), free64) << "fits 32 bits again";
  EXPECT_EQ(bn_probe_heap_total_bytes(), 0xFFFFFFFFu);
  EXPECT_EQ(bn_probe_heap_total_bytes64(), 8 * kGiB - 64 + 0xFE0) << "one header more";
  // The request that is one byte too large comes first, while the rest is still free; the exact
  // one then uses it up.
  EXPECT_EQ(bn_probe_heap_alloc(free64 + 1), nullptr);
  EXPECT_NE(bn_probe_heap_alloc(free64), nullptr);
  EXPECT_EQ(bn_probe_heap_free_bytes64(), 0u);
}

}  // namespace
