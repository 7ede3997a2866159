// The fixture of the XCF tests: a fresh host per test, and a leak count that leaves out the
// Inflater's fixed Huffman tables, which are built once and kept for the life of the program.
#pragma once
#include "codec/deflate/inflater.h"
#include "tests/support/test_support.h"

namespace xcftest {

class XcfTest : public bntest::HostTest {
 protected:
  void SetUp() override {
    bntest::HostTest::SetUp();
    bn::png::Inflater::fixed_literal_table();
    bn::png::Inflater::fixed_distance_table();
    baseline_ = host().stats().live_bytes;
  }
  // Bytes taken since the test began and not yet returned.
  uint64_t leaked() const { return host().stats().live_bytes - baseline_; }

 private:
  uint64_t baseline_ = 0;
};

}  // namespace xcftest
