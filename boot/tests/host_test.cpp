// The boot host's own parts, built for this machine under AddressSanitizer and
// UndefinedBehaviorSanitizer: address sets against a page bitmap, the allocator under random
// allocate/release/reallocate with every block's bytes checked, the cpio reader on every
// truncation of an archive, the store, the command line's sizes, and the console's line
// editor (line_editor_test.cpp).
// Prints one line a check and "N passed, N failed"; exit status 1 on any failure.
#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "boot/host/allocator.h"
#include "boot/host/cpio.h"
#include "boot/host/options.h"
#include "boot/host/ranges.h"
#include "boot/host/store.h"
#include "runtime/host.h"

namespace {

int gPassed = 0, gFailed = 0;

void check(const std::string& name, bool ok) {
  std::printf("  %s %s\n", ok ? "ok  " : "FAIL", name.c_str());
  (ok ? gPassed : gFailed)++;
}

const uint64_t kPage = 4096;

// RangeSet against a bitmap of 64 pages under random adds, removes, clips and takes.
void test_ranges() {
  std::mt19937_64 rng(1);
  bool all_same = true;
  for (int round = 0; round < 2000 && all_same; round++) {
    boot::RangeSet set;
    std::vector<bool> model(64, false);
    for (int op = 0; op < 20; op++) {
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
        const uint64_t want = rng() % 8, limit = b;
        uint64_t available = 0;
        for (uint64_t p = 0; p < limit; p++) available += model[p];
        const bool ok = set.take_lowest(want * kPage, limit * kPage, taken);
        if (ok != (available >= want)) all_same = false;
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
    const uint64_t size = rng() % 4 == 0 ? rng() % 20000 : rng() % 200;
    if (kind == 0 || live.empty()) {
      uint8_t* p = static_cast<uint8_t*>(heap.allocate(size));
      if (p == nullptr) continue;
      aligned = aligned && (reinterpret_cast<uintptr_t>(p) & 15) == 0;
      live.push_back({p, size, static_cast<uint8_t>(rng())});
      fill(live.back());
    } else {
      const size_t i = rng() % live.size();
      ok = intact(live[i]);
      if (kind == 1) {
        ok = ok && heap.release(live[i].p);
        live[i] = live.back();
        live.pop_back();
      } else {
        bool valid;
        uint8_t* q = static_cast<uint8_t*>(heap.reallocate(live[i].p, size, &valid));
        if (q == nullptr) {
          ok = ok && valid && intact(live[i]);  // refused: the old block as it was
          continue;
        }
        Live moved = {q, std::min(size, live[i].size), live[i].tag};
        ok = ok && intact(moved);
        live[i] = {q, size, static_cast<uint8_t>(rng())};
        fill(live[i]);
      }
    }
  }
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
  check("allocator: refuses what it cannot hold", heap.allocate(kArena) == nullptr && heap.allocate(~0ull) == nullptr);
  check("allocator: a pointer it never gave out is refused, not freed",
        !heap.release(&outside) && !heap.release(p + 16) && heap.release(p) && !heap.release(p));
}

std::vector<uint8_t> archive_bytes(const std::vector<std::pair<std::string, std::string>>& files) {
  static std::vector<uint8_t>* out;
  std::vector<uint8_t> bytes;
  out = &bytes;
  auto sink = [](const void* p, size_t n) {
    const uint8_t* b = static_cast<const uint8_t*>(p);
    out->insert(out->end(), b, b + n);
  };
  uint32_t index = 0;
  for (const auto& f : files) {
    boot::cpio_write_file(sink, ++index, f.first.c_str(), reinterpret_cast<const uint8_t*>(f.second.data()),
                          static_cast<uint32_t>(f.second.size()));
  }
  boot::cpio_write_trailer(sink, ++index);
  return bytes;
}

// Reads an archive held in a buffer of exactly its size, so a read past it is caught.
int count_entries(const std::vector<uint8_t>& bytes, boot::CpioStep* last,
                  std::vector<std::pair<std::string, std::string>>* files = nullptr) {
  std::vector<uint8_t> exact(bytes);
  boot::ByteView view;
  view.data = exact.data();
  view.size = exact.size();
  boot::CpioReader reader(view);
  boot::CpioEntry e;
  int n = 0;
  while ((*last = reader.next(&e)) == boot::CpioStep::Entry) {
    if (files) files->push_back({e.name, std::string(reinterpret_cast<const char*>(e.data), e.size)});
    n++;
  }
  return n;
}

void test_cpio() {
  const std::vector<std::pair<std::string, std::string>> files = {
      {"a.txt", "alpha"}, {"empty", ""}, {"dir/odd-size.bin", std::string("\0\1\2", 3)}, {"four", "1234"}};
  const std::vector<uint8_t> bytes = archive_bytes(files);
  boot::CpioStep last;
  std::vector<std::pair<std::string, std::string>> read;
  check("cpio: what the writer writes the reader reads back", count_entries(bytes, &last, &read) == 4 &&
                                                                 last == boot::CpioStep::End && read == files);
  bool cut_ok = true;
  for (size_t n = 0; n < bytes.size(); n++) {
    std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<long>(n));
    count_entries(cut, &last);
    cut_ok = cut_ok && last == boot::CpioStep::Broken;
  }
  check("cpio: every cut of the archive is found broken, nothing read past its end", cut_ok);
  std::vector<uint8_t> bad = bytes;
  bad[6 + 8 * 6 + 3] = 'g';  // a digit of the first file's size
  count_entries(bad, &last);
  bool refused = last == boot::CpioStep::Broken;
  bad = bytes;
  bad[110 + 5] = 'x';  // the first name's terminator
  count_entries(bad, &last);
  refused = refused && last == boot::CpioStep::Broken;
  bad = bytes;
  std::memcpy(bad.data() + 6 + 8 * 6, "7fffffff", 8);  // a size far past the end
  count_entries(bad, &last);
  check("cpio: a bad digit, a name without its terminator, a size past the end: broken",
        refused && last == boot::CpioStep::Broken);
}

void test_store() {
  // The store hands out 32-bit addresses: its memory lies below 4 GiB here too.
  const uint64_t kSize = 256 * 1024;
  void* low = mmap(nullptr, kSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_32BIT, -1, 0);
  if (low == MAP_FAILED) {
    check("store: memory below 4 GiB to test with", false);
    return;
  }
  boot::RangeSet region;
  region.add(reinterpret_cast<uintptr_t>(low), reinterpret_cast<uintptr_t>(low) + kSize);
  boot::Allocator memory;
  memory.init(region);
  boot::Store store;
  store.init(&memory);
  const std::vector<uint8_t> bytes = archive_bytes({{"./b.txt", "bee"}, {"a.txt", "alpha"}});
  boot::ByteView view;
  view.data = bytes.data();
  view.size = bytes.size();
  const char* reason = "";
  const bool loaded = store.load_archive(view, &reason);
  check("store: loads an archive, names without ./, sorted", loaded && store.count() == 2 &&
                                                               std::strcmp(store.name(0), "a.txt") == 0 &&
                                                               std::strcmp(store.name(1), "b.txt") == 0);
  auto content = [&](const char* name) {
    HostFileInfo info = {};
    if (!store.lookup(name, &info)) return std::string("<none>");
    return std::string(reinterpret_cast<const char*>(static_cast<uintptr_t>(info.address)), info.size);
  };
  HostFileInfo info = {};
  store.lookup("a.txt", &info);
  const bool replaced = store.store("a.txt", "again", 5) && content("a.txt") == "again";
  store.lookup("a.txt", &info);
  const bool onto_itself = store.store("c.txt", reinterpret_cast<const void*>(static_cast<uintptr_t>(info.address)), info.size) &&
                           content("c.txt") == "again";
  check("store: replaces, and stores bytes that lie inside the store", replaced && onto_itself);
  check("store: removes", store.remove("b.txt") && content("b.txt") == "<none>" && !store.remove("b.txt"));
  static std::vector<uint8_t> written;
  written.clear();
  const uint32_t n = store.write_back([](const void* p, size_t size) {
    written.insert(written.end(), static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + size);
  });
  boot::CpioStep last;
  std::vector<std::pair<std::string, std::string>> files;
  count_entries(written, &last, &files);
  check("store: writes back the files stored since boot, not those it loaded",
        n == 2 && files == std::vector<std::pair<std::string, std::string>>{{"a.txt", "again"}, {"c.txt", "again"}});
  const std::string big(100 * 1024, 'x');
  int stored = 0;
  while (stored < 10 && store.store(("big" + std::to_string(stored)).c_str(), big.data(), static_cast<uint32_t>(big.size()))) stored++;
  const bool full = stored < 10 && !store.store("a.txt", big.data(), static_cast<uint32_t>(big.size())) && content("a.txt") == "again";
  check("store: when full it refuses and keeps the old file", full);
  for (int i = 0; i < stored; i++) store.remove(("big" + std::to_string(i)).c_str());
  check("store: the room of removed files is used again", store.store("big", big.data(), static_cast<uint32_t>(big.size())));
  munmap(low, kSize);
}

void test_options() {
  uint64_t v = 0;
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
  check("options: a word that is not key=value is refused", !options.parse("kernel heap") && !options.parse("k =x"));
}

}  // namespace

void test_line_editor(void (*check)(const std::string&, bool));

int main() {
  test_ranges();
  test_allocator();
  test_cpio();
  test_store();
  test_options();
  test_line_editor(check);
  std::printf("host side: %d passed, %d failed\n", gPassed, gFailed);
  return gFailed == 0 ? 0 : 1;
}
