/*
 * Keeps an array of disjoint ranges in ascending order with gaps between them. The methods that
 * change the set preserve this, and the others rely on it: loops stop at the first range beyond a
 * limit, and the lowest memory is at index 0.
 */
#include "boot/host/ranges.h"

namespace boot {
namespace {
const uint64_t kPage = 4096;
uint64_t min64(uint64_t a, uint64_t b) { return a < b ? a : b; }
uint64_t max64(uint64_t a, uint64_t b) { return a > b ? a : b; }
}  // namespace

void RangeSet::erase(int i) {
  for (int j = i; j + 1 < count_; j++) ranges_[j] = ranges_[j + 1];
  count_--;
}

bool RangeSet::insert(int i, Range r) {
  // Tested before anything moves, so a full set stays unchanged.
  if (count_ == kCapacity) return false;
  for (int j = count_; j > i; j--) ranges_[j] = ranges_[j - 1];
  ranges_[i] = r;
  count_++;
  return true;
}

bool RangeSet::add(uint64_t begin, uint64_t end) {
  if (begin >= end) return true;
  int i = 0;
  while (i < count_ && ranges_[i].end < begin) i++;
  // The strict comparisons let ranges that only touch merge: [2, 3) added to [1, 2) gives [1, 3).
  if (i == count_ || ranges_[i].begin > end) return insert(i, Range{begin, end});
  // ranges_[i] touches or overlaps: widen it, then swallow the ranges it now reaches.
  ranges_[i].begin = min64(ranges_[i].begin, begin);
  ranges_[i].end = max64(ranges_[i].end, end);
  // Adding [2, 4) to [1, 2) and [4, 5) first widens the one to [1, 4), then absorbs the other and
  // leaves [1, 5).
  while (i + 1 < count_ && ranges_[i + 1].begin <= ranges_[i].end) {
    ranges_[i].end = max64(ranges_[i].end, ranges_[i + 1].end);
    erase(i + 1);
  }
  return true;
}

bool RangeSet::remove(uint64_t begin, uint64_t end) {
  if (begin >= end) return true;
  for (int i = 0; i < count_; i++) {
    Range r = ranges_[i];
    if (r.end <= begin || r.begin >= end) continue;
    if (r.begin < begin && r.end > end) {  // a hole in the middle: one range becomes two
      // A hole inside one range meets no other, so nothing has been changed yet when this fails.
      if (count_ == kCapacity) return false;
      ranges_[i].end = begin;
      return insert(i + 1, Range{end, r.end});
    }
    if (r.begin >= begin && r.end <= end) {
      erase(i);
      // The next range has moved into slot i and must be looked at too.
      i--;
    } else if (r.begin < begin) {
      ranges_[i].end = begin;
    } else {
      ranges_[i].begin = end;
    }
  }
  return true;
}

bool RangeSet::take_lowest(uint64_t size, uint64_t limit, RangeSet& out) {
  size = (size + kPage - 1) / kPage * kPage;
  // Counting first means a shortage is reported before any range is touched.
  uint64_t available = 0;
  for (int i = 0; i < count_ && available < size; i++) {
    if (ranges_[i].begin >= limit) break;
    available += min64(ranges_[i].end, limit) - ranges_[i].begin;
  }
  if (available < size) return false;
  uint64_t left = size;
  while (left > 0) {
    // Index 0 stays the lowest, as used-up ranges are erased. Taking 3 MiB from 1-2 and 3-8 MiB
    // uses the first whole and 3-5 MiB, leaving 5-8 MiB.
    Range& r = ranges_[0];
    const uint64_t piece = min64(min64(r.end, limit) - r.begin, left);
    if (!out.add(r.begin, r.begin + piece)) return false;
    left -= piece;
    if (piece == r.size()) erase(0);
    else r.begin += piece;
  }
  return true;
}

void RangeSet::clip(uint64_t begin, uint64_t end) {
  for (int i = 0; i < count_; i++) {
    Range& r = ranges_[i];
    r.begin = max64(r.begin, begin);
    r.end = min64(r.end, end);
    if (r.begin >= r.end) {
      erase(i);
      i--;
    }
  }
}

uint64_t RangeSet::total() const {
  uint64_t sum = 0;
  for (int i = 0; i < count_; i++) sum += ranges_[i].size();
  return sum;
}

uint64_t RangeSet::total_below(uint64_t limit) const {
  uint64_t sum = 0;
  for (int i = 0; i < count_ && ranges_[i].begin < limit; i++) sum += min64(ranges_[i].end, limit) - ranges_[i].begin;
  return sum;
}

}  // namespace boot
