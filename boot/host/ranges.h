// Sets of physical address ranges, kept sorted and merged: the machine's RAM, the memory in
// use, and what is left for the store, the allocator and the memory map.
#pragma once
#include <stddef.h>
#include <stdint.h>

namespace boot {

struct Range {
  uint64_t begin;
  uint64_t end;  // exclusive; begin < end
  uint64_t size() const { return end - begin; }
};

class RangeSet {
 public:
  static const int kCapacity = 128;

  // Adds [begin, end), merging with touching and overlapping ranges. False when the set is
  // full (the set is left as it was).
  bool add(uint64_t begin, uint64_t end);
  // Takes [begin, end) out. False when a split would overflow the set (nothing is taken then).
  bool remove(uint64_t begin, uint64_t end);
  // Moves size bytes from the lowest ranges that end at or below limit into out, cutting only
  // at page boundaries. False when they do not hold that much.
  bool take_lowest(uint64_t size, uint64_t limit, RangeSet& out);
  // Keeps only the part of every range inside [begin, end).
  void clip(uint64_t begin, uint64_t end);

  int count() const { return count_; }
  const Range& operator[](int i) const { return ranges_[i]; }
  uint64_t total() const;
  // Bytes of the ranges below limit.
  uint64_t total_below(uint64_t limit) const;

 private:
  void erase(int i);
  bool insert(int i, Range r);

  Range ranges_[kCapacity];
  int count_ = 0;
};

}  // namespace boot
