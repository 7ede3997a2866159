#include "tests/codec/bmp/expected_files.h"

namespace {

class BmpFiles : public bntest::HostTest {};

// Files written by ImageMagick, Pillow and netpbm (committed under tests/data/bmp/tools).
TEST_F(BmpFiles, ToolOutputsAndBmpSuite) {
  const int checked = bntest::check_expected_files("bmp", "bmp-expected.txt");
  EXPECT_GT(checked, 0);
  if (!bntest::corpora_dir()) GTEST_SKIP() << "../shared/corpora is not here; the BMP Suite was skipped";
}

}  // namespace
