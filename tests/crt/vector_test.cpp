#include <vector>

#include "crt/vector.h"
#include "tests/support/test_support.h"

namespace {

using VectorTest = bntest::HostTest;

TEST_F(VectorTest, PushBackGrowsFourThenDoubles) {
  bn::vector<int> v;
  std::vector<size_t> caps;
  for (int i = 0; i < 17; i++) {
    v.push_back(i);
    if (caps.empty() || caps.back() != v.capacity()) caps.push_back(v.capacity());
  }
  EXPECT_EQ(caps, (std::vector<size_t>{4, 8, 16, 32}));
  for (int i = 0; i < 17; i++) EXPECT_EQ(v[i], i);
}

TEST_F(VectorTest, AppendDoublesFromOldCapacityUntilItFits) {
  const int src[40] = {};
  bn::vector<int> v;
  v.append(src, 3);
  EXPECT_EQ(v.capacity(), 4u);  // from 0: starts at 4
  v.append(src, 10);            // 13 needed: 4 -> 8 -> 16
  EXPECT_EQ(v.capacity(), 16u);
  v.append(src, 3);  // 16 fits
  EXPECT_EQ(v.capacity(), 16u);
  v.append(src, 40);  // 56: 16 -> 32 -> 64
  EXPECT_EQ(v.capacity(), 64u);
  EXPECT_EQ(v.size(), 56u);
  bn::vector<int> w;
  w.append(src, 9);  // from 0: 4 -> 8 -> 16
  EXPECT_EQ(w.capacity(), 16u);
}

TEST_F(VectorTest, ReserveAndResizeAllocateExactly) {
  bn::vector<uint8_t> v;
  v.reserve(13);
  EXPECT_EQ(v.capacity(), 13u);
  EXPECT_EQ(v.size(), 0u);
  v.reserve(5);
  EXPECT_EQ(v.capacity(), 13u);
  v.resize(21);
  EXPECT_EQ(v.capacity(), 21u);
  for (uint8_t b : v) EXPECT_EQ(b, 0);
  v.resize(30, 7);
  EXPECT_EQ(v.capacity(), 30u);
  EXPECT_EQ(v[29], 7);
  EXPECT_EQ(v[20], 0);
  v.resize(2);
  EXPECT_EQ(v.size(), 2u);
  EXPECT_EQ(v.capacity(), 30u);
}

TEST_F(VectorTest, StorageComesFromTheHostAndIsReturned) {
  uint64_t before = host().stats().live_bytes;
  {
    bn::vector<uint32_t> v;
    v.resize(100);
    EXPECT_EQ(host().stats().live_bytes, before + 400);
    bn::vector<uint32_t> copy(v);
    EXPECT_EQ(host().stats().live_bytes, before + 800);
    bn::vector<uint32_t> moved(static_cast<bn::vector<uint32_t>&&>(copy));
    EXPECT_EQ(copy.data(), nullptr);
    EXPECT_EQ(host().stats().live_bytes, before + 800);
  }
  EXPECT_EQ(host().stats().live_bytes, before);
}

TEST_F(VectorTest, NestedVectorsMoveWhenTheOuterGrows) {
  bn::vector<bn::vector<int>> outer;
  for (int i = 0; i < 10; i++) {
    bn::vector<int> inner;
    for (int j = 0; j <= i; j++) inner.push_back(j);
    outer.push_back(static_cast<bn::vector<int>&&>(inner));
  }
  for (int i = 0; i < 10; i++) {
    ASSERT_EQ(outer[i].size(), static_cast<size_t>(i + 1));
    EXPECT_EQ(outer[i][i], i);
  }
}

TEST_F(VectorTest, TryFormsReportRefusal) {
  host().set_budget(host().stats().live_bytes + 1000);
  bn::vector<uint8_t> v;
  EXPECT_FALSE(v.try_resize(5000));
  EXPECT_EQ(v.size(), 0u);
  EXPECT_EQ(v.capacity(), 0u);
  EXPECT_TRUE(v.try_resize(500));
  EXPECT_EQ(v.size(), 500u);
  bn::vector<uint64_t> huge;
  EXPECT_FALSE(huge.try_reserve(static_cast<size_t>(-1) / 4));  // byte count overflows
}

TEST_F(VectorTest, ResetReleasesStorage) {
  bn::vector<int> v;
  v.resize(10);
  v.reset();
  EXPECT_EQ(v.data(), nullptr);
  EXPECT_EQ(v.size(), 0u);
  EXPECT_EQ(v.capacity(), 0u);
}

}  // namespace
