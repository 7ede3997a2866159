#include "host/sim_host.h"

#include <sys/mman.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>

namespace bnhost {
namespace {

// Inside the window: the table and map where the boot machine keeps them, and the file store
// above 256 MiB, below 4 GiB (file addresses are 32-bit).
const uint64_t kTableAddress = BN_HOST_TABLE_ADDRESS;
const uint64_t kMapAddress = BN_HOST_MAP_ADDRESS;
// The area starts well above 0, so window_alloc can use 0 to mean failure.
const uint32_t kFileAreaStart = 0x10000000u;
// Both ends are multiples of kFileAlign, so ranges cut in aligned pieces leave no odd remainder.
// Ending below 4 GiB also keeps address + length from wrapping in 32 bits.
const uint32_t kFileAreaEnd = 0xFFFFF000u;
const uint32_t kFileAlign = 64;
const uint64_t kDefaultBudget = 2ull << 30;
// Replaced and removed files keep their bytes until more than this much has gathered, so an
// address from an earlier lookup still reads the old contents for a while.
const uint64_t kRetiredKeepBytes = 256ull << 20;

// The table holds bare code addresses with no room for an object, so these are plain functions
// that find the host through instance().
int slot_lookup(const char* name, HostFileInfo* info) { return SimHost::instance().do_lookup(name, info); }
int slot_store(const char* name, const void* bytes, uint32_t count) {
  return SimHost::instance().do_store(name, bytes, count);
}
int slot_remove(const char* name) { return SimHost::instance().do_remove(name); }
void slot_write_line(const char* line) { SimHost::instance().do_write_line(line); }
int slot_read_line(char* buffer, size_t size, const char* prompt, uint8_t flag) {
  return SimHost::instance().do_read_line(buffer, size, prompt, flag);
}
void* slot_allocate(uint64_t size) { return SimHost::instance().do_allocate(size); }
void slot_deallocate(void* p) { SimHost::instance().do_deallocate(p); }
void* slot_reallocate(void* p, uint64_t size) { return SimHost::instance().do_reallocate(p, size); }

template <typename Fn>
uint32_t code_address(Fn fn) {
  uintptr_t a = reinterpret_cast<uintptr_t>(fn);
  // A slot has 32 bits. Cutting a higher address to fit would send the library's call to some
  // unrelated place, so the program stops here instead.
  if (a == 0 || a > 0xFFFFFFFFu) {
    std::fprintf(stderr,
                 "simulated host: service code at %#lx is above 4 GiB; host slots are 32-bit code "
                 "addresses, so programs using the host must be linked without PIE (-no-pie)\n",
                 static_cast<unsigned long>(a));
    std::abort();
  }
  return static_cast<uint32_t>(a);
}

uint32_t slot_address(Service s) {
  switch (s) {
    case Service::Lookup: return code_address(&slot_lookup);
    case Service::Store: return code_address(&slot_store);
    case Service::Remove: return code_address(&slot_remove);
    case Service::WriteLine: return code_address(&slot_write_line);
    case Service::ReadLine: return code_address(&slot_read_line);
    case Service::Allocate: return code_address(&slot_allocate);
    case Service::Deallocate: return code_address(&slot_deallocate);
    case Service::Reallocate: return code_address(&slot_reallocate);
    default: return 0;
  }
}

// A new service needs a case both here and in slot_address: fill_table goes through every value
// below Count and writes through this pointer without testing it.
uint32_t* slot_field(HostServiceTable& t, Service s) {
  switch (s) {
    case Service::Lookup: return &t.file_lookup;
    case Service::Store: return &t.file_store;
    case Service::Remove: return &t.file_remove;
    case Service::WriteLine: return &t.console_write_line;
    case Service::ReadLine: return &t.console_read_line;
    case Service::Allocate: return &t.allocate;
    case Service::Deallocate: return &t.deallocate;
    case Service::Reallocate: return &t.reallocate;
    default: return nullptr;
  }
}

}  // namespace

SimHost& SimHost::instance() {
  static SimHost* host = new SimHost();  // never destroyed: library statics may outlive main
  return *host;
}

SimHost::SimHost() {
  // MAP_NORESERVE takes address space without setting memory aside for the whole window; pages
  // cost memory once they are touched, and read as zeros until then.
  void* p = mmap(nullptr, kWindowSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (p == MAP_FAILED) {
    std::perror("simulated host: cannot reserve the host memory window");
    std::abort();
  }
  base_ = static_cast<uint8_t*>(p);
  // This and base_ must be set before reset, which writes the table and the map through base_.
  free_ranges_[kFileAreaStart] = kFileAreaEnd - kFileAreaStart;
  reset();
}

HostServiceTable& SimHost::table() { return *reinterpret_cast<HostServiceTable*>(base_ + kTableAddress); }
BootMemoryMap& SimHost::memory_map() { return *reinterpret_cast<BootMemoryMap*>(base_ + kMapAddress); }

// Rewrites every slot, so it also brings back those that set_slot_enabled turned off.
void SimHost::fill_table() {
  HostServiceTable& t = table();
  std::memset(&t, 0, sizeof(t));
  t.magic = BN_HOST_TABLE_MAGIC;
  t.state = 1;
  t.table_size = sizeof(HostServiceTable);
  for (int i = 0; i < static_cast<int>(Service::Count); i++) {
    Service s = static_cast<Service>(i);
    *slot_field(t, s) = slot_address(s);
  }
}

void SimHost::install() {
  installed_ = true;
  bn_host_install(&table(), &memory_map(), base_);
}

void SimHost::uninstall() {
  installed_ = false;
  bn_host_install(nullptr, nullptr, nullptr);
}

// Leaves installed_ and the blocks already handed out as they are; files, console, counters,
// budget, planned failures, table and map start over.
void SimHost::reset() {
  // A copy of the names, because remove_file erases from the map they come from.
  std::vector<std::string> names = file_names();
  for (const std::string& n : names) remove_file(n);
  release_retired(0);
  console_lines_.clear();
  prompts_.clear();
  input_.clear();
  echo_ = false;
  read_stdin_ = false;
  // Blocks still live stay valid (the library may hold statics); only counting restarts.
  uint64_t live = stats_.live_bytes;
  uint64_t blocks = stats_.live_blocks;
  // The peak restarts at the live bytes rather than 0, since those blocks still count against the
  // budget and are subtracted when they are freed.
  stats_ = AllocStats();
  stats_.live_bytes = live;
  stats_.peak_bytes = live;
  stats_.live_blocks = blocks;
  budget_ = kDefaultBudget;
  clear_failures();
  for (uint64_t& c : calls_) c = 0;
  fill_table();
  std::memset(&memory_map(), 0, sizeof(BootMemoryMap));
}

void SimHost::set_slot_enabled(Service service, bool enabled) {
  *slot_field(table(), service) = enabled ? slot_address(service) : 0;
}

// nth counts from now, with 1 as the next call. After 5 calls, nth 1 and times 2 fail calls 6 and
// 7; a negative times fails every call from the sixth on.
void SimHost::fail_call(Service service, uint64_t nth, int64_t times) {
  int i = static_cast<int>(service);
  failures_[i].push_back(Failure{calls_[i] + nth, times});
}

void SimHost::clear_failures() {
  for (auto& f : failures_) f.clear();
}

// Counts the call as well as judging it, so it must run exactly once per service call. The
// services put it first in their conditions, so calls with bad arguments are counted too.
bool SimHost::should_fail(Service service) {
  int i = static_cast<int>(service);
  uint64_t call = ++calls_[i];
  for (const Failure& f : failures_[i]) {
    if (call < f.at_call) continue;
    // The sign is tested first because a negative times would become a huge number in the cast.
    if (f.times < 0 || call < f.at_call + static_cast<uint64_t>(f.times)) return true;
  }
  return false;
}

void SimHost::retire(uint32_t address, uint32_t size) {
  retired_.push_back(StoredFile{address, size});
  retired_bytes_ += size;
  release_retired(kRetiredKeepBytes);
}

// Frees the oldest first. With 256 MiB to keep, files of 200 and then 100 MiB make 300, so the
// first goes and 100 MiB stay.
void SimHost::release_retired(uint64_t keep_bytes) {
  while (!retired_.empty() && retired_bytes_ > keep_bytes) {
    StoredFile f = retired_.front();
    retired_.pop_front();
    retired_bytes_ -= f.size;
    window_free(f.address, f.size);
  }
}

uint32_t SimHost::window_alloc(uint32_t size) {
  uint32_t address = 0;
  for (int attempt = 0; attempt < 2 && address == 0; attempt++) {
    if (attempt == 1) release_retired(0);  // full: reuse what replaced files left behind
    address = window_alloc_once(size);
  }
  return address;
}

uint32_t SimHost::window_alloc_once(uint32_t size) {
  // Rounds up to whole 64-byte units: 100 bytes take 128, and an empty file takes 64 so that it
  // has an address of its own. The sum is 64-bit because a size near 4 GiB would wrap.
  uint64_t need = (static_cast<uint64_t>(size == 0 ? 1 : size) + kFileAlign - 1) / kFileAlign * kFileAlign;
  // First fit from the lowest address; what is left of the range goes back under its new start.
  for (auto it = free_ranges_.begin(); it != free_ranges_.end(); ++it) {
    if (it->second >= need) {
      uint32_t address = it->first;
      uint32_t rest = static_cast<uint32_t>(it->second - need);
      free_ranges_.erase(it);
      if (rest > 0) free_ranges_[static_cast<uint32_t>(address + need)] = rest;
      return address;
    }
  }
  return 0;
}

void SimHost::window_free(uint32_t address, uint32_t size) {
  // Must round just as window_alloc_once does, or the range given back would differ from the one
  // taken.
  uint32_t len = static_cast<uint32_t>((static_cast<uint64_t>(size == 0 ? 1 : size) + kFileAlign - 1) / kFileAlign * kFileAlign);
  // Give whole pages back to the system, lazily: the kernel takes them when it needs memory,
  // and until then a later file stored in the range reuses them without a page fault each (the
  // boot machine has none; a benchmark of saving should not time the kernel). The range stays
  // mapped; what it reads before it is stored again is zeros or old bytes.
  uint64_t page = 4096;
  // Rounds the start up and the end down, so a page shared with a neighbouring file is left alone.
  // For address 0x10000040 and 8192 bytes, only the page at 0x10001000 is given back.
  uint64_t first = (address + page - 1) / page * page;
  uint64_t last = (static_cast<uint64_t>(address) + len) / page * page;
  if (last > first) madvise(base_ + first, last - first, MADV_FREE);
  // Joins the range with the free one after it, then with the one before. Without this the area
  // would break into pieces too small for a large file, even when most of it is free.
  auto next = free_ranges_.lower_bound(address);
  if (next != free_ranges_.end() && address + len == next->first) {
    len += next->second;
    free_ranges_.erase(next);
  }
  auto it = free_ranges_.lower_bound(address);
  if (it != free_ranges_.begin()) {
    auto prev = std::prev(it);
    if (prev->first + prev->second == address) {
      prev->second += len;
      return;
    }
  }
  free_ranges_[address] = len;
}

void SimHost::put_file(const std::string& name, const std::vector<uint8_t>& bytes) {
  if (bytes.size() > 0xFFFFFFFFu) {
    std::fprintf(stderr, "simulated host: %s is too large for a 32-bit file size\n", name.c_str());
    std::abort();
  }
  uint8_t* to = create_file(name, static_cast<uint32_t>(bytes.size()));
  if (!bytes.empty()) std::memcpy(to, bytes.data(), bytes.size());
}

uint8_t* SimHost::create_file(const std::string& name, uint32_t size) {
  remove_file(name);
  uint32_t address = window_alloc(size);
  if (address == 0) {
    std::fprintf(stderr, "simulated host: file store is full\n");
    std::abort();
  }
  files_[name] = StoredFile{address, size};
  return base_ + address;
}

// Returns a copy, so later changes to the store do not reach it. A missing file gives nullopt, an
// empty one an empty vector.
std::optional<std::vector<uint8_t>> SimHost::file(const std::string& name) const {
  auto it = files_.find(name);
  if (it == files_.end()) return std::nullopt;
  const uint8_t* p = base_ + it->second.address;
  return std::vector<uint8_t>(p, p + it->second.size);
}

bool SimHost::has_file(const std::string& name) const { return files_.count(name) != 0; }

void SimHost::remove_file(const std::string& name) {
  auto it = files_.find(name);
  if (it == files_.end()) return;
  retire(it->second.address, it->second.size);
  files_.erase(it);
}

std::vector<std::string> SimHost::file_names() const {
  std::vector<std::string> names;
  for (const auto& kv : files_) names.push_back(kv.first);
  return names;
}

int SimHost::do_lookup(const char* name, HostFileInfo* info) {
  if (should_fail(Service::Lookup) || name == nullptr || info == nullptr) return 0;
  auto it = files_.find(name);
  if (it == files_.end()) return 0;
  // An offset from base_, not a pointer: the reader has to add the window's base.
  info->address = it->second.address;
  info->size = it->second.size;
  return 1;
}

int SimHost::do_store(const char* name, const void* bytes, uint32_t count) {
  if (should_fail(Service::Store) || name == nullptr || (bytes == nullptr && count != 0)) return 0;
  uint32_t address = window_alloc(count);
  if (address == 0) return 0;
  if (count > 0) std::memcpy(base_ + address, bytes, count);
  auto it = files_.find(name);
  if (it != files_.end()) {
    window_free(it->second.address, it->second.size);
    files_.erase(it);
  }
  files_[name] = StoredFile{address, count};
  return 1;
}

int SimHost::do_remove(const char* name) {
  if (should_fail(Service::Remove) || name == nullptr) return 0;
  auto it = files_.find(name);
  if (it == files_.end()) return 0;
  window_free(it->second.address, it->second.size);
  files_.erase(it);
  return 1;
}

void SimHost::do_write_line(const char* line) {
  // A failed write leaves no trace: the line is neither recorded nor echoed.
  if (should_fail(Service::WriteLine)) return;
  std::string text = line != nullptr ? line : "";
  console_lines_.push_back(text);
  if (echo_) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
  }
}

int SimHost::do_read_line(char* buffer, size_t size, const char* prompt, uint8_t) {
  if (should_fail(Service::ReadLine) || buffer == nullptr || size == 0) return 0;
  // Recorded before any input is looked for, so a prompt that gets no answer is kept too.
  prompts_.push_back(prompt != nullptr ? prompt : "");
  std::string line;
  if (!input_.empty()) {
    line = input_.front();
    input_.pop_front();
  } else if (read_stdin_) {
    if (prompt != nullptr && *prompt != 0) {
      std::fputs(prompt, stdout);
      std::fflush(stdout);
    }
    if (!std::getline(std::cin, line)) return 0;
    if (!line.empty() && line.back() == '\r') line.pop_back();
  } else {
    return 0;
  }
  // Leaves room for the closing zero: a size of 8 takes at most 7 characters. The rest of a longer
  // line is lost, not kept for the next call. A size of 0 was turned away above, so size - 1
  // cannot wrap.
  size_t n = line.size() < size - 1 ? line.size() : size - 1;
  std::memcpy(buffer, line.data(), n);
  buffer[n] = 0;
  return 1;
}

void* SimHost::do_allocate(uint64_t size) {
  stats_.allocate_calls++;
  // Noted before the request is judged, so a refused one counts too; check_reader compares it with
  // the declared canvas after a refusal.
  if (size > stats_.largest_request) stats_.largest_request = size;
  // A budget of 0 means no limit. Testing size > budget_ first keeps the subtraction from
  // wrapping. With a budget of 100 and 60 live, 40 more passes and 41 is refused.
  if (should_fail(Service::Allocate) || (budget_ != 0 && (size > budget_ || stats_.live_bytes > budget_ - size))) {
    stats_.refused++;
    return nullptr;
  }
  // malloc(0) may return null, which would look like a refusal, so one byte is asked for while the
  // block is recorded with size 0.
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p == nullptr) {
    stats_.refused++;
    return nullptr;
  }
  blocks_[p] = size;
  stats_.live_bytes += size;
  stats_.live_blocks++;
  if (stats_.live_bytes > stats_.peak_bytes) stats_.peak_bytes = stats_.live_bytes;
  return p;
}

void SimHost::do_deallocate(void* p) {
  // Counted directly, without should_fail, so failures planned for this service have no effect.
  calls_[static_cast<int>(Service::Deallocate)]++;
  if (p == nullptr) return;
  auto it = blocks_.find(p);
  // Freed blocks leave blocks_, so a second free of the same pointer also stops here, unless the
  // address has been handed out again.
  if (it == blocks_.end()) {
    std::fprintf(stderr, "simulated host: deallocate of %p, which it never handed out\n", p);
    std::abort();
  }
  stats_.live_bytes -= it->second;
  stats_.live_blocks--;
  blocks_.erase(it);
  std::free(p);
}

void* SimHost::do_reallocate(void* p, uint64_t size) {
  // Counts as an Allocate call, so failures planned for Reallocate do not touch it.
  if (p == nullptr) return do_allocate(size);
  stats_.allocate_calls++;
  if (size > stats_.largest_request) stats_.largest_request = size;
  auto it = blocks_.find(p);
  if (it == blocks_.end()) {
    std::fprintf(stderr, "simulated host: reallocate of %p, which it never handed out\n", p);
    std::abort();
  }
  uint64_t old = it->second;
  // The budget judges the total after the resize, not old and new together. With a budget of 100,
  // 30 bytes in other blocks and this one at 60, growing to 70 just fits.
  uint64_t others = stats_.live_bytes - old;
  if (should_fail(Service::Reallocate) || (budget_ != 0 && (size > budget_ || others > budget_ - size))) {
    stats_.refused++;
    // The old block and its record are untouched, so the caller still owns p.
    return nullptr;
  }
  void* q = std::realloc(p, size == 0 ? 1 : size);
  if (q == nullptr) {
    stats_.refused++;
    return nullptr;
  }
  // Erased before q is recorded: realloc may return the same address, and erasing afterwards would
  // remove the new record. live_blocks stays, as one block replaces another.
  blocks_.erase(it);
  blocks_[q] = size;
  stats_.live_bytes = others + size;
  if (stats_.live_bytes > stats_.peak_bytes) stats_.peak_bytes = stats_.live_bytes;
  return q;
}

void write_legacy_map(BootMemoryMap& map, uint32_t total_memory,
                      const std::vector<std::pair<uint32_t, uint32_t>>& ranges) {
  // Clears the whole map first, so range_magic and range_count are 0 and unused entries are empty.
  std::memset(&map, 0, sizeof(map));
  map.total_memory = total_memory;
  map.legacy_count = static_cast<uint32_t>(ranges.size());
  for (size_t i = 0; i < ranges.size() && i < 16; i++) {
    map.legacy_ranges[i].base = ranges[i].first;
    map.legacy_ranges[i].length = ranges[i].second;
  }
}

void write_range_map(BootMemoryMap& map, uint32_t total_memory,
                     const std::vector<std::pair<uint64_t, uint64_t>>& ranges) {
  std::memset(&map, 0, sizeof(map));
  map.total_memory = total_memory;
  map.range_magic = BN_HOST_RANGE_MAGIC;
  map.range_count = static_cast<uint32_t>(ranges.size());
  // Only the first 64 ranges are written, as many as the loop allows, so a longer list cannot run
  // past that.
  for (size_t i = 0; i < ranges.size() && i < 64; i++) {
    map.ranges[i].base = ranges[i].first;
    map.ranges[i].length = ranges[i].second;
  }
}

}  // namespace bnhost
