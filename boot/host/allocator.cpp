#include "boot/host/allocator.h"

#include <string.h>

namespace boot {

// A block: a 16-byte header, then the payload. size counts the header and is a multiple of
// 16. While a block is free its payload holds the free-list links.
struct Allocator::Block {
  uint64_t prev_size;   // size of the block before, valid while that block is free
  uint64_t size_flags;  // size | kUsed | kPrevUsed
  Block* next_free;
  Block* prev_free;
};

namespace {
const uint64_t kUsed = 1;
const uint64_t kPrevUsed = 2;
const uint64_t kFlags = 15;
const uint64_t kHeader = 16;
const uint64_t kMinBlock = 32;           // header and the two links
const uint64_t kMaxRequest = 1ull << 62; // anything larger cannot be met by any machine
const uint64_t kMinRegion = 256;

int log2_floor(uint64_t v) { return 63 - __builtin_clzll(v); }
uint64_t round16(uint64_t v) { return (v + 15) & ~15ull; }

using Block = Allocator::Block;
uint64_t size_of(const Block* b) { return b->size_flags & ~kFlags; }
Block* next_of(Block* b) { return reinterpret_cast<Block*>(reinterpret_cast<uint8_t*>(b) + size_of(b)); }
uint8_t* payload_of(Block* b) { return reinterpret_cast<uint8_t*>(b) + kHeader; }
Block* block_of(void* payload) { return reinterpret_cast<Block*>(static_cast<uint8_t*>(payload) - kHeader); }
const Block* block_of(const void* payload) {
  return reinterpret_cast<const Block*>(static_cast<const uint8_t*>(payload) - kHeader);
}
}  // namespace

bool Allocator::init(const RangeSet& ranges) {
  if (ranges.count() > kMaxRegions) return false;
  for (int i = 0; i < ranges.count(); i++) {
    const uint64_t begin = round16(ranges[i].begin);
    const uint64_t end = ranges[i].end & ~15ull;
    if (end <= begin || end - begin < kMinRegion) continue;
    add_region(begin, end);
  }
  return true;
}

// One free block over the region, and a used header of size 0 at its end so merging stops.
void Allocator::add_region(uint64_t begin, uint64_t end) {
  regions_.add(begin, end);
  Block* first = reinterpret_cast<Block*>(static_cast<uintptr_t>(begin));
  Block* sentinel = reinterpret_cast<Block*>(static_cast<uintptr_t>(end - kHeader));
  first->prev_size = 0;
  first->size_flags = (end - kHeader - begin) | kPrevUsed;
  sentinel->prev_size = size_of(first);
  sentinel->size_flags = kUsed;
  link(first);
  stats_.capacity += end - begin;
}

void Allocator::link(Block* b) {
  const int bin = log2_floor(size_of(b));
  b->prev_free = nullptr;
  b->next_free = bins_[bin];
  if (bins_[bin] != nullptr) bins_[bin]->prev_free = b;
  bins_[bin] = b;
  nonempty_ |= 1ull << bin;
}

void Allocator::unlink(Block* b) {
  const int bin = log2_floor(size_of(b));
  if (b->prev_free != nullptr) b->prev_free->next_free = b->next_free;
  else bins_[bin] = b->next_free;
  if (b->next_free != nullptr) b->next_free->prev_free = b->prev_free;
  if (bins_[bin] == nullptr) nonempty_ &= ~(1ull << bin);
}

// First fit in need's own class, else the first block of the next class that has one (every
// block there is large enough).
Allocator::Block* Allocator::find(uint64_t need) {
  const int bin = log2_floor(need);
  for (Block* b = bins_[bin]; b != nullptr; b = b->next_free) {
    if (size_of(b) >= need) return b;
  }
  if (bin == kBins - 1) return nullptr;
  const uint64_t higher = nonempty_ & ~((2ull << bin) - 1);
  return higher == 0 ? nullptr : bins_[__builtin_ctzll(higher)];
}

// Cuts a used block b down to need bytes when the rest makes a block of its own, which is
// freed (and merged with a free block after it).
void Allocator::split(Block* b, uint64_t need) {
  const uint64_t size = size_of(b);
  if (size - need < kMinBlock) return;
  b->size_flags = need | (b->size_flags & kFlags);
  Block* rest = next_of(b);
  rest->size_flags = (size - need) | kPrevUsed;
  Block* after = next_of(rest);
  if ((after->size_flags & kUsed) == 0) {
    unlink(after);
    rest->size_flags += size_of(after);
    after = next_of(rest);
  }
  after->prev_size = size_of(rest);
  after->size_flags &= ~kPrevUsed;
  link(rest);
}

// Merges a block being freed with free neighbours; returns the merged block, unlinked.
Allocator::Block* Allocator::merge_free(Block* b) {
  Block* after = next_of(b);
  if ((after->size_flags & kUsed) == 0) {
    unlink(after);
    b->size_flags += size_of(after);
  }
  if ((b->size_flags & kPrevUsed) == 0) {
    Block* before = reinterpret_cast<Block*>(reinterpret_cast<uint8_t*>(b) - b->prev_size);
    unlink(before);
    before->size_flags += size_of(b);
    b = before;
  }
  return b;
}

void Allocator::mark_used(Block* b) {
  b->size_flags |= kUsed;
  next_of(b)->size_flags |= kPrevUsed;
}

void* Allocator::allocate(uint64_t size) {
  if (size > kMaxRequest) {
    stats_.refused++;
    return nullptr;
  }
  const uint64_t need = size + kHeader < kMinBlock ? kMinBlock : round16(size + kHeader);
  Block* b = find(need);
  if (b == nullptr) {
    stats_.refused++;
    return nullptr;
  }
  unlink(b);
  mark_used(b);
  split(b, need);
  stats_.live_bytes += size_of(b) - kHeader;
  stats_.live_blocks++;
  if (stats_.live_bytes > stats_.peak_bytes) stats_.peak_bytes = stats_.live_bytes;
  return payload_of(b);
}

bool Allocator::owns(const void* p) const {
  const uint64_t a = reinterpret_cast<uintptr_t>(p);
  if ((a & 15) != 0) return false;
  bool inside = false;
  for (int i = 0; i < regions_.count(); i++) {
    if (a >= regions_[i].begin + kHeader && a < regions_[i].end) inside = true;
  }
  if (!inside) return false;
  const Block* b = block_of(p);
  return (b->size_flags & kUsed) != 0 && size_of(b) >= kMinBlock;
}

uint64_t Allocator::usable_size(const void* p) const {
  const Block* b = block_of(p);
  return size_of(b) - kHeader;
}

bool Allocator::release(void* p) {
  if (p == nullptr) return true;
  if (!owns(p)) return false;
  Block* b = block_of(p);
  stats_.live_bytes -= size_of(b) - kHeader;
  stats_.live_blocks--;
  b->size_flags &= ~kUsed;
  b = merge_free(b);
  Block* after = next_of(b);
  after->prev_size = size_of(b);
  after->size_flags &= ~kPrevUsed;
  link(b);
  return true;
}

void* Allocator::reallocate(void* p, uint64_t size, bool* valid) {
  *valid = true;
  if (p == nullptr) return allocate(size);
  if (!owns(p)) {
    *valid = false;
    return nullptr;
  }
  if (size > kMaxRequest) {
    stats_.refused++;
    return nullptr;
  }
  Block* b = block_of(p);
  const uint64_t need = size + kHeader < kMinBlock ? kMinBlock : round16(size + kHeader);
  const uint64_t old_payload = size_of(b) - kHeader;
  Block* after = next_of(b);
  if (size_of(b) < need && (after->size_flags & kUsed) == 0 && size_of(b) + size_of(after) >= need) {
    unlink(after);  // grow in place into the free block after it
    b->size_flags += size_of(after);
    next_of(b)->size_flags |= kPrevUsed;
  }
  if (size_of(b) >= need) {
    split(b, need);
    stats_.live_bytes = stats_.live_bytes - old_payload + (size_of(b) - kHeader);
    if (stats_.live_bytes > stats_.peak_bytes) stats_.peak_bytes = stats_.live_bytes;
    return p;
  }
  void* q = allocate(size);
  if (q == nullptr) return nullptr;
  memcpy(q, p, old_payload < size ? old_payload : size);
  release(p);
  return q;
}

}  // namespace boot
