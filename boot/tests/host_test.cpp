// The boot host's own parts, built for this machine under AddressSanitizer and
// UndefinedBehaviorSanitizer: address sets against a page bitmap, the allocator under random
// allocate/release/reallocate with every block's bytes checked, the command line's sizes, and
// the console's line editor (line_editor_test.cpp). (The store and its journal have
// store_test.cpp.)
// Prints one line a check and "N passed, N failed"; exit status 1 on any failure.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "boot/host/allocator.h"
#include "boot/host/options.h"
#include "boot/host/ranges.h"
#include "runtime/host.h"

namespace {

// Every test reports through check(), which counts here; main takes the exit status from gFailed.
int gPassed = 0, gFailed = 0;

void check(const std::string& name, bool ok) {
  std::printf("  %s %s\n", ok ? "ok  " : "FAIL", name.c_str());
  (ok ? gPassed : gFailed)++;
}

const uint64_t kPage = 4096;

// RangeSet against a bitmap of 64 pages under random adds, removes, clips and takes.
void test_ranges() {
  // A fixed seed: the same operations run each time, so a failure can be repeated.
  std::mt19937_64 rng(1);
  bool all_same = true;
  for (int round = 0; round < 2000 && all_same; round++) {
    boot::RangeSet set;
    std::vector<bool> model(64, false);
    for (int op = 0; op < 20; op++) {
      // a is 0..63 and b is a..64, so a range may be empty and may reach the very end: with a = 63
      // the modulus is 2 and b is 63 or 64.
      const uint64_t a = rng() % 64, b = a + rng() % (65 - a);
      const int kind = static_cast<int>(rng() % 4);
      if (kind == 0) {
        set.add(a * kPage, b * kPage);
        for (uint64_t p = a; p < b; p++) model[p] = true;
      } else if (kind == 1) {
        set.remove(a * kPage, b * kPage);
        for (uint64_t p = a; p < b; p++) model[p] = false;
      } else if (kind == 2) {
        boot::RangeSet taken;
        // The take must succeed exactly when at least `want` pages are present below `limit`;
        // asking for 0 pages must succeed too.
        const uint64_t want = rng() % 8, limit = b;
        uint64_t available = 0;
        for (uint64_t p = 0; p < limit; p++) available += model[p];
        const bool ok = set.take_lowest(want * kPage, limit * kPage, taken);
        if (ok != (available >= want)) all_same = false;
        // On success the lowest `want` pages leave the model. On refusal left is 0 and the model
        // stays as it is, so a refused take that still removed something shows up in the
        // comparison below.
        for (uint64_t p = 0, left = ok ? want : 0; p < 64 && left > 0; p++) {
          if (model[p]) model[p] = false, left--;
        }
        if (ok && taken.total() != want * kPage) all_same = false;
      } else {
        set.clip(a * kPage, b * kPage);
        for (uint64_t p = 0; p < 64; p++) model[p] = model[p] && p >= a && p < b;
      }
      std::vector<bool> seen(64, false);
      for (int i = 0; i < set.count(); i++) {
        if (i > 0 && set[i].begin <= set[i - 1].end) all_same = false;  // sorted, never touching
        for (uint64_t p = set[i].begin / kPage; p < set[i].end / kPage; p++) seen[p] = true;
      }
      if (seen != model) all_same = false;
    }
  }
  check("ranges: add, remove, take_lowest and clip agree with a page bitmap", all_same);
}

// A block the test holds. Byte i must be tag + i modulo 256, so contents can be checked without a
// second copy: with tag 250, byte 5 is 255 and byte 6 is 0.
struct Live {
  uint8_t* p;
  uint64_t size;
  uint8_t tag;
};

bool intact(const Live& b) {
  for (uint64_t i = 0; i < b.size; i++) {
    if (b.p[i] != static_cast<uint8_t>(b.tag + i)) return false;
  }
  return true;
}

void fill(const Live& b) {
  for (uint64_t i = 0; i < b.size; i++) b.p[i] = static_cast<uint8_t>(b.tag + i);
}

void test_allocator() {
  const uint64_t kArena = 1 << 20;
  // Rounding the start up to a multiple of 16 moves it by at most 15 bytes; the spare 64 keep the
  // whole arena inside the vector.
  std::vector<uint8_t> memory(kArena + 64);
  const uint64_t base = (reinterpret_cast<uintptr_t>(memory.data()) + 15) & ~15ull;
  boot::RangeSet regions;
  regions.add(base, base + kArena / 2);
  regions.add(base + kArena / 2 + 4096, base + kArena);  // two regions with a gap
  boot::Allocator heap;
  check("allocator: takes its regions", heap.init(regions));
  std::mt19937_64 rng(2);
  std::vector<Live> live;
  bool ok = true, aligned = true;
  for (int op = 0; op < 200000 && ok; op++) {
    const int kind = static_cast<int>(rng() % 3);
    // About one size in four ranges up to 19999, the rest stay below 200, and 0 can occur.
    const uint64_t size = rng() % 4 == 0 ? rng() % 20000 : rng() % 200;
    if (kind == 0 || live.empty()) {
      uint8_t* p = static_cast<uint8_t*>(heap.allocate(size));
      // A refusal for lack of room is no failure here.
      if (p == nullptr) continue;
      aligned = aligned && (reinterpret_cast<uintptr_t>(p) & 15) == 0;
      live.push_back({p, size, static_cast<uint8_t>(rng())});
      fill(live.back());
    } else {
      const size_t i = rng() % live.size();
      // Checked before the block is released or moved, so damage done by operations on other
      // blocks is found.
      ok = intact(live[i]);
      if (kind == 1) {
        ok = ok && heap.release(live[i].p);
        // The last entry fills the gap; the order of live does not matter before the sort below.
        live[i] = live.back();
        live.pop_back();
      } else {
        // Read only after a null result, where it must be true because live[i].p is a block still
        // held.
        bool valid;
        uint8_t* q = static_cast<uint8_t*>(heap.reallocate(live[i].p, size, &valid));
        if (q == nullptr) {
          ok = ok && valid && intact(live[i]);  // refused: the old block as it was
          continue;
        }
        // What must survive is the smaller of the two sizes, under the old tag: from 100 to 40
        // bytes the first 40, from 100 to 300 the first 100. The block is then refilled over its
        // new size with a fresh tag.
        Live moved = {q, std::min(size, live[i].size), live[i].tag};
        ok = ok && intact(moved);
        live[i] = {q, size, static_cast<uint8_t>(rng())};
        fill(live[i]);
      }
    }
  }
  // In address order, comparing each block with the one before it is enough to find an overlap.
  std::sort(live.begin(), live.end(), [](const Live& a, const Live& b) { return a.p < b.p; });
  for (size_t i = 0; ok && i < live.size(); i++) {
    ok = intact(live[i]) && (i == 0 || live[i - 1].p + live[i - 1].size <= live[i].p);
  }
  check("allocator: 200000 random operations keep every block's bytes, no two blocks overlap", ok);
  check("allocator: every block 16-byte aligned", aligned);
  check("allocator: counts its live blocks", heap.stats().live_blocks == live.size());
  bool released = true;
  for (const Live& b : live) released = released && heap.release(b.p);
  // Everything merged back: one block of nearly a whole region fits again.
  void* whole = heap.allocate(kArena / 2 - 64);
  check("allocator: released blocks merge back into whole regions", released && whole != nullptr && heap.stats().live_blocks == 1);
  int outside = 0;
  uint8_t* p = static_cast<uint8_t*>(heap.allocate(64));
  // kArena is larger than either region; ~0ull is the largest size there is, so adding even one
  // byte to it would wrap to 0.
  check("allocator: refuses what it cannot hold", heap.allocate(kArena) == nullptr && heap.allocate(~0ull) == nullptr);
  // The order matters: p + 16 lies inside a block that is still live, the third call is the one
  // proper release, and the fourth repeats it and must be refused.
  check("allocator: a pointer it never gave out is refused, not freed",
        !heap.release(&outside) && !heap.release(p + 16) && heap.release(p) && !heap.release(p));
}

void test_options() {
  uint64_t v = 0;
  // 99999999999999999999 is too large already as digits. 17179869184 is 2^34 and fits, but times
  // 2^30 it is 2^64, so that overflow appears only when the suffix is applied.
  const bool sizes = boot::parse_size("512K", &v) && v == 512 * 1024 && boot::parse_size("3G", &v) && v == 3ull << 30 &&
                     boot::parse_size("17", &v) && v == 17 && !boot::parse_size("", &v) && !boot::parse_size("5T", &v) &&
                     !boot::parse_size("-1", &v) && !boot::parse_size("99999999999999999999", &v) &&
                     !boot::parse_size("17179869184G", &v);
  check("options: sizes with K, M, G; nothing else, no overflow", sizes);
  boot::Options options;
  const bool words = options.parse("/path/to/kernel heap=16M script=run.lua  store=1M") &&
                     std::strcmp(options.get("script"), "run.lua") == 0 && options.get("kernel") == nullptr;
  bool ok = true;
  const uint64_t heap = options.size("heap", 0, &ok);
  check("options: the kernel's name skipped, key=value words read", words && ok && heap == 16u << 20);
  // After the skipped first word, one line leaves a word without = and the other a word with an
  // empty key.
  check("options: a word that is not key=value is refused", !options.parse("kernel heap") && !options.parse("k =x"));
}

}  // namespace

void test_line_editor(void (*check)(const std::string&, bool));

int main() {
  test_ranges();
  test_allocator();
  test_options();
  test_line_editor(check);
  std::printf("host side: %d passed, %d failed\n", gPassed, gFailed);
  return gFailed == 0 ? 0 : 1;
}
