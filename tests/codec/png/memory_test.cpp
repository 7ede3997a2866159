// Files that claim more than they hold: the reader must not ask the host for what the claim
// says, and a refusal by the host must end in a clean false, not a halt.
#include <gtest/gtest.h>

#include "codec/image.h"
#include "png_builder.h"
#include "tests/support/test_support.h"

namespace {

using namespace pngtest;

class PngMemory : public bntest::HostTest {};

TEST_F(PngMemory, HugeClaimWithLittleDataIsRejectedCheaply) {
  // 60000 x 60000 RGBA (14.4 GB) in a file of a few dozen bytes.
  const Bytes file = PngBuilder().ihdr(60000, 60000, 8, 6).idat(rows_none({{1, 2, 3, 4}})).iend().bytes();
  ASSERT_LT(file.size(), 80u);
  host().reset_peak();
  bn::png::Image image;
  EXPECT_FALSE(bn::png::load_memory(file.data(), file.size(), image));
  EXPECT_LT(host().stats().peak_bytes, 64u * 1024);
  EXPECT_LT(host().stats().largest_request, 64u * 1024);
  EXPECT_EQ(host().stats().live_bytes, 0u);
  EXPECT_EQ(host().stats().refused, 0u);
}

TEST_F(PngMemory, HugeInterlacedAndSixteenBitClaimsToo) {
  for (uint8_t interlace : {0, 1}) {
    const Bytes file =
        PngBuilder().ihdr(0x7FFFFFFF, 0x7FFFFFF, 16, 6, interlace).idat(rows_none({Bytes(8, 1)})).iend().bytes();
    host().reset_peak();
    bn::png::Image image;
    EXPECT_FALSE(bn::png::load_memory(file.data(), file.size(), image));
    EXPECT_LT(host().stats().peak_bytes, 64u * 1024);
    EXPECT_EQ(host().stats().live_bytes, 0u);
  }
}

// An animated file may declare a canvas far larger than its data: the IDAT image is a 1 x 1
// first frame. The canvas is then allocated fallibly, and a budget refuses it cleanly.
Bytes large_canvas_file(uint32_t size) {
  return PngBuilder()
      .ihdr(size, size, 8, 6)
      .chunk("acTL", actl_data(1))
      .chunk("fcTL", fctl_data(1, 1, 0, 0))
      .idat(rows_none({{1, 2, 3, 4}}))
      .iend()
      .bytes();
}

TEST_F(PngMemory, LargeAnimatedCanvasBeyondTheBudgetIsRefused) {
  const Bytes file = large_canvas_file(20000);  // 1.6 GB canvas
  host().set_budget(64u << 20);
  bn::png::Image image;
  EXPECT_FALSE(bn::png::load_memory(file.data(), file.size(), image));
  EXPECT_GE(host().stats().refused, 1u);
  EXPECT_EQ(host().stats().live_bytes, 0u);
  EXPECT_EQ(image.pixels.size(), 0u);
}

TEST_F(PngMemory, LargeAnimatedCanvasWithinTheBudgetDecodes) {
  const Bytes file = large_canvas_file(1000);
  host().set_budget(64u << 20);
  bn::png::Image image;
  ASSERT_TRUE(bn::png::load_memory(file.data(), file.size(), image));
  EXPECT_EQ(image.width, 1000u);
  EXPECT_EQ(image.pixels[0], 1);
  EXPECT_EQ(image.pixels[3], 4);
  EXPECT_EQ(image.pixels[4], 0);
  EXPECT_EQ(image.pixels[image.pixels.size() - 1], 0);
}

// Before the canvas is sized, every frame's data must be able to inflate to the rows it needs,
// at 1032 bytes a byte at most. A 1000 x 1000 RGBA frame needs 1000 x 4001 bytes of rows, so
// 3877 bytes of data (3877 x 1032 >= 4001000) may hold them, 3876 cannot. Either way the data
// (zeros) does not decode; the 2000 x 2000 canvas is sized only when the frame passed the check.
TEST_F(PngMemory, FrameDataAtTheBoundIsCheckedBeforeTheCanvas) {
  for (size_t data : {3877u, 3876u}) {
    SCOPED_TRACE(data);
    host().reset();
    const Bytes file = PngBuilder()
                           .ihdr(2000, 2000, 8, 6)
                           .chunk("acTL", actl_data(1))
                           .chunk("fcTL", fctl_data(1000, 1000, 0, 0))
                           .chunk("IDAT", Bytes(data, 0))
                           .iend()
                           .bytes();
    bn::png::Image image;
    EXPECT_FALSE(bn::png::load_memory(file.data(), file.size(), image));
    EXPECT_EQ(host().stats().largest_request >= 2000u * 2000 * 4, data == 3877);
    EXPECT_EQ(host().stats().live_bytes, 0u);
  }
}

// The same holds for every frame, the last included: the canvas waits for all of them.
TEST_F(PngMemory, EveryFrameIsCheckedBeforeTheCanvas) {
  const Bytes file = PngBuilder()
                         .ihdr(2000, 2000, 8, 6)
                         .chunk("acTL", actl_data(2))
                         .chunk("fcTL", fctl_data(1, 1, 0, 0))
                         .idat(rows_none({{1, 2, 3, 4}}))
                         .chunk("fcTL", fctl_data(1000, 1000, 0, 0))
                         .chunk("fdAT", fdat_data(Bytes(3876, 0)))
                         .iend()
                         .bytes();
  bn::png::Image image;
  EXPECT_FALSE(bn::png::load_memory(file.data(), file.size(), image));
  EXPECT_LT(host().stats().largest_request, 64u * 1024);
  EXPECT_EQ(host().stats().live_bytes, 0u);
}

TEST_F(PngMemory, StillImageOutputBeyondTheBudgetIsRefused) {
  // Real data for a 2000 x 1000 RGBA image (8 MB of pixels) with a budget below that.
  Bytes rows;
  for (int y = 0; y < 1000; y++) {
    rows.push_back(0);
    rows.insert(rows.end(), 8000, static_cast<uint8_t>(y));
  }
  const Bytes file = PngBuilder().ihdr(2000, 1000, 8, 6).idat(rows).iend().bytes();
  // Room for the reader's copy of the file and its window, not for the pixels.
  host().set_budget(file.size() + (1u << 20));
  bn::png::Image image;
  EXPECT_FALSE(bn::png::load_memory(file.data(), file.size(), image));
  EXPECT_GE(host().stats().refused, 1u);
  EXPECT_EQ(host().stats().live_bytes, 0u);
}

}  // namespace
