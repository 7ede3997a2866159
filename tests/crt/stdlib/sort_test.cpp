// qsort and bsearch against the C library's on the same arrays: random keys with and without
// repeats, every element size a caller uses, the orders that defeat plain quicksorts, and a
// count of comparisons that stays within n log n.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "crt/stdlib.h"

namespace {

// Elements of `size` bytes whose key is their first four bytes; the rest is a payload that
// the comparison does not see.
struct Elements {
  size_t size;
  std::vector<unsigned char> bytes;
  size_t count() const { return bytes.size() / size; }
  uint32_t key(size_t i) const {
    uint32_t k = 0;
    std::memcpy(&k, &bytes[i * size], std::min<size_t>(size, 4));
    return k;
  }
};

size_t gComparisons = 0;
size_t gKeySize = 4;

int compare_keys(const void* a, const void* b) {
  gComparisons++;
  uint32_t x = 0, y = 0;
  std::memcpy(&x, a, gKeySize);
  std::memcpy(&y, b, gKeySize);
  return x < y ? -1 : x > y;
}

enum class Order { kRandom, kFewKeys, kSorted, kReversed, kOrganPipe, kAllEqual };

Elements make(std::mt19937& rng, size_t count, size_t size, Order order) {
  Elements e{size, std::vector<unsigned char>(count * size)};
  for (auto& b : e.bytes) b = static_cast<unsigned char>(rng());
  for (size_t i = 0; i < count; i++) {
    uint32_t k = static_cast<uint32_t>(rng());
    switch (order) {
      case Order::kRandom: break;
      case Order::kFewKeys: k %= 5; break;
      case Order::kSorted: k = static_cast<uint32_t>(i); break;
      case Order::kReversed: k = static_cast<uint32_t>(count - i); break;
      case Order::kOrganPipe: k = static_cast<uint32_t>(i < count / 2 ? i : count - i); break;
      case Order::kAllEqual: k = 7; break;
    }
    std::memcpy(&e.bytes[i * size], &k, std::min<size_t>(size, 4));
  }
  return e;
}

// The same keys in the same order, and the same elements (payloads too) as a multiset.
void expect_sorted_like(const Elements& mine, const Elements& theirs) {
  ASSERT_EQ(mine.count(), theirs.count());
  for (size_t i = 0; i < mine.count(); i++) ASSERT_EQ(mine.key(i), theirs.key(i)) << i;
  auto as_set = [](const Elements& e) {
    std::vector<std::vector<unsigned char>> v;
    for (size_t i = 0; i < e.count(); i++) v.emplace_back(&e.bytes[i * e.size], &e.bytes[i * e.size] + e.size);
    std::sort(v.begin(), v.end());
    return v;
  };
  EXPECT_EQ(as_set(mine), as_set(theirs));
}

TEST(CrtSort, QsortOrdersAsTheCLibrary) {
  std::mt19937 rng(41);
  const Order orders[] = {Order::kRandom, Order::kFewKeys, Order::kSorted, Order::kReversed, Order::kOrganPipe, Order::kAllEqual};
  for (size_t size : {1u, 2u, 3u, 4u, 8u, 12u, 24u, 33u}) {
    gKeySize = std::min<size_t>(size, 4);
    for (size_t count : {0u, 1u, 2u, 3u, 11u, 12u, 13u, 14u, 50u, 1000u, 5000u}) {
      for (Order order : orders) {
        Elements mine = make(rng, count, size, order), theirs = mine;
        gComparisons = 0;
        bn_qsort(mine.bytes.data(), count, size, compare_keys);
        size_t comparisons = gComparisons;
        if (count > 0) std::qsort(theirs.bytes.data(), count, size, compare_keys);  // glibc's wants a buffer
        expect_sorted_like(mine, theirs);
        // Introsort's bound: a few n log2 n comparisons whatever the order.
        double n = static_cast<double>(count);
        if (count > 1) EXPECT_LE(static_cast<double>(comparisons), 4 * n * std::log2(n) + 4 * n) << size << " " << count;
      }
    }
  }
}

// Median-of-three killers and other crafted orders: keys chosen as the comparisons are made
// (McIlroy's adversary) drive a plain quicksort quadratic; the heapsort fallback keeps this
// one at n log n.
std::vector<int> gAdversaryKeys;
int gGas = 0;        // the key of an element not yet settled: above every settled key
int gNextSolid = 0;  // the next key to settle
int gCandidate = -1;  // the unsettled element last compared: likely the pivot
int adversary_compare(const void* a, const void* b) {
  gComparisons++;
  int x = *static_cast<const int*>(a), y = *static_cast<const int*>(b);
  if (gAdversaryKeys[x] == gGas && gAdversaryKeys[y] == gGas) gAdversaryKeys[x == gCandidate ? x : y] = gNextSolid++;
  if (gAdversaryKeys[x] == gGas) gCandidate = x;
  else if (gAdversaryKeys[y] == gGas) gCandidate = y;
  return gAdversaryKeys[x] < gAdversaryKeys[y] ? -1 : gAdversaryKeys[x] > gAdversaryKeys[y];
}

TEST(CrtSort, AdversaryStaysWithinNLogN) {
  for (int n : {100, 1000, 20000}) {
    std::vector<int> items(n);
    for (int i = 0; i < n; i++) items[i] = i;
    gGas = n;
    gNextSolid = 0;
    gCandidate = -1;
    gAdversaryKeys.assign(n, gGas);
    gComparisons = 0;
    bn_qsort(items.data(), n, sizeof(int), adversary_compare);
    EXPECT_LE(static_cast<double>(gComparisons), 6.0 * n * std::log2(n)) << n;
    // Whatever keys the adversary settled, the result is in their order.
    for (int i = 1; i < n; i++) ASSERT_LE(gAdversaryKeys[items[i - 1]], gAdversaryKeys[items[i]]) << i;
  }
}

TEST(CrtSort, BsearchFindsAsTheCLibrary) {
  std::mt19937 rng(42);
  gKeySize = 4;
  for (size_t count : {0u, 1u, 2u, 3u, 7u, 64u, 1000u}) {
    std::vector<uint32_t> keys(count);
    for (auto& k : keys) k = static_cast<uint32_t>(rng() % (3 * count + 1)) * 2;
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    for (uint32_t probe = 0; probe <= 6 * count + 3; probe++) {
      const void* mine = bn_bsearch(&probe, keys.data(), keys.size(), 4, compare_keys);
      const void* theirs = keys.empty() ? nullptr : std::bsearch(&probe, keys.data(), keys.size(), 4, compare_keys);
      ASSERT_EQ(mine, theirs) << count << " " << probe;
    }
  }
  // With repeats any equal element will do.
  const uint32_t repeated[] = {1, 3, 3, 3, 3, 3, 9};
  uint32_t three = 3, four = 4;
  auto* found = static_cast<const uint32_t*>(bn_bsearch(&three, repeated, 7, 4, compare_keys));
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(*found, 3u);
  EXPECT_EQ(bn_bsearch(&four, repeated, 7, 4, compare_keys), nullptr);
}

}  // namespace
