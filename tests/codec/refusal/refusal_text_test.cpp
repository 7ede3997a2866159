// The one line a host shows for a refusal record (format_refusal): bnimg and the boot console
// both print it, so their texts cannot drift apart.
#include <string>

#include "codec/refusal.h"
#include "tests/support/test_support.h"

namespace {

using bn::png::kNoOffset;
using bn::png::Refusal;

std::string text_of(const Refusal& r, const char* format) {
  char out[200];
  const size_t n = bn::png::format_refusal(r, format, out, sizeof out);
  EXPECT_EQ(n, std::string(out).size());
  return out;
}

TEST(RefusalText, EachKindOfRecord) {
  struct Case {
    Refusal record;
    const char* format;  // the detected one, used only when the record names none
    const char* line;
  };
  const Case cases[] = {
      {{"png", "IDAT: CRC mismatch", 8231, 0}, "bmp", "png: IDAT: CRC mismatch at byte 8231"},
      {{"xcf", "no layers", kNoOffset, 0}, nullptr, "xcf: no layers"},
      {{"tga", "zero width", 0, 0}, nullptr, "tga: zero width at byte 0"},
      {{"png", "allocation refused", kNoOffset, 24032}, nullptr, "png: allocation refused: 24032 bytes"},
      {{nullptr, "allocation refused", kNoOffset, 24032}, "bmp", "bmp: allocation refused: 24032 bytes"},
      {{nullptr, "allocation refused", kNoOffset, 24032}, nullptr, "allocation refused: 24032 bytes"},
      {{"png", "allocation refused", 57, ~0ull}, nullptr,
       "png: allocation refused: 18446744073709551615 bytes at byte 57"},
      {{"xcf", "allocation refused", kNoOffset, 64ull << 20}, nullptr, "xcf: allocation refused: 64M"},
      {{"png", "allocation refused", 57, 1ull << 40}, nullptr, "png: allocation refused: 1024G at byte 57"},
      {{"tga", bn::png::kFileTooLarge, kNoOffset, 0}, nullptr,
       "tga: file would reach 4 GiB, more than the store holds"},
  };
  for (const Case& c : cases) EXPECT_EQ(text_of(c.record, c.format), c.line);
}

// Sizes read as a user types them: the largest of K, M and G (powers of 1024) that divides
// them, else bytes.
TEST(RefusalText, SizesInTheUnitsAUserGives) {
  const std::pair<uint64_t, const char*> cases[] = {
      {0, "0 bytes"},       {1, "1 byte"},        {1023, "1023 bytes"}, {1024, "1K"},
      {1536, "1536 bytes"}, {3072, "3K"},          {16384, "16K"},       {1ull << 20, "1M"},
      {24ull << 20, "24M"}, {(1ull << 20) + 1024, "1025K"}, {2ull << 30, "2G"},
      {5ull << 40, "5120G"}, {~0ull, "18446744073709551615 bytes"},
  };
  for (const auto& c : cases) {
    char out[40];
    EXPECT_EQ(bn::png::format_size(c.first, out, sizeof out), std::string(c.second).size());
    EXPECT_STREQ(out, c.second) << c.first;
  }
}

TEST(RefusalText, AShortBufferGetsTheStartAndTheWholeLength) {
  const Refusal r{"png", "IDAT: CRC mismatch", 8231, 0};
  const std::string whole = "png: IDAT: CRC mismatch at byte 8231";
  char out[9];
  EXPECT_EQ(bn::png::format_refusal(r, nullptr, out, sizeof out), whole.size());
  EXPECT_EQ(std::string(out), whole.substr(0, 8));
  EXPECT_EQ(bn::png::format_refusal(r, nullptr, nullptr, 0), whole.size());
}

TEST(RefusalText, AllocationRefusalsAreKnownByReasonOrSize) {
  EXPECT_TRUE(bn::png::is_allocation_refusal({"png", "allocation refused", kNoOffset, 0}));
  EXPECT_TRUE(bn::png::is_allocation_refusal({"png", bn::png::kAllocationRefused, kNoOffset, 10}));
  EXPECT_FALSE(bn::png::is_allocation_refusal({"png", "IDAT: CRC mismatch", 33, 0}));
}

}  // namespace
