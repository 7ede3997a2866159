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
      {{"tga", bn::png::kFileTooLarge, kNoOffset, 0}, nullptr,
       "tga: file would reach 4 GiB, more than the store holds"},
  };
  for (const Case& c : cases) EXPECT_EQ(text_of(c.record, c.format), c.line);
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
