// The host's allocator: boundary-tagged blocks in free lists by size class (a power of two
// each), first fit within a class, neighbours merged on release. One instance serves the
// library's allocate/deallocate/reallocate, another holds the store's files.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "boot/host/ranges.h"

namespace boot {

struct AllocatorStats {
  uint64_t capacity;      // bytes of the regions given to it
  uint64_t live_bytes;    // payload bytes handed out and not released
  uint64_t peak_bytes;
  uint64_t live_blocks;
  uint64_t refused;       // requests that could not be met
};

class Allocator {
 public:
  static const int kMaxRegions = 16;

  // Takes the ranges (each at least a few hundred bytes) as its memory. False when there are
  // more than kMaxRegions.
  bool init(const RangeSet& ranges);

  // 16-byte aligned; null when the request cannot be met.
  void* allocate(uint64_t size);
  // False when p is not a block this allocator handed out (null is fine).
  bool release(void* p);
  // The old contents kept up to the smaller size; null (the old block untouched) on failure.
  // *valid is false when p is not one of its blocks.
  void* reallocate(void* p, uint64_t size, bool* valid);

  // True when p is the start of a block in use.
  bool owns(const void* p) const;
  // Payload bytes usable at p (at least what was asked for).
  uint64_t usable_size(const void* p) const;
  const AllocatorStats& stats() const { return stats_; }
  const RangeSet& regions() const { return regions_; }

  struct Block;  // opaque: defined in allocator.cpp

 private:
  static const int kBins = 64;

  void add_region(uint64_t begin, uint64_t end);
  void link(Block* b);
  void unlink(Block* b);
  Block* find(uint64_t need);
  void split(Block* b, uint64_t need);
  Block* merge_free(Block* b);
  void mark_used(Block* b);

  Block* bins_[kBins] = {};
  uint64_t nonempty_ = 0;  // bit i: bins_[i] has a block
  RangeSet regions_;
  AllocatorStats stats_ = {};
};

}  // namespace boot
