#include "tests/codec/bmp/expected_files.h"

namespace {

class TgaFiles : public bntest::HostTest {};

// Files written by ImageMagick, Pillow and netpbm (committed under tests/data/tga/tools), then
// the shared corpora's TrueVision, image-rs and Pillow files.
TEST_F(TgaFiles, ToolOutputsAndCorpora) {
  const int checked = bntest::check_expected_files("tga", "tga-expected.txt");
  EXPECT_GT(checked, 0);
  if (!bntest::corpora_dir()) GTEST_SKIP() << "../shared/corpora is not here; the TGA corpora were skipped";
}

}  // namespace
