// The simulated boot host (hosted build only): a faithful stand-in for the BrennicBoot host,
// used by tests, tools, benchmarks and fuzzers. It offers the service table and memory map
// through bn_host_install, keeps a file store whose bytes live in host memory inside a reserved
// address window, records or prints console lines, and allocates through a counting allocator
// with a budget and failure injection.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "runtime/host.h"

namespace bnhost {

enum class Service { Lookup, Store, Remove, WriteLine, ReadLine, Allocate, Deallocate, Reallocate, Count };

struct AllocStats {
  uint64_t live_bytes = 0;      // bytes handed out and not yet returned
  uint64_t peak_bytes = 0;      // highest live_bytes seen since the last reset
  uint64_t live_blocks = 0;
  uint64_t allocate_calls = 0;  // allocate and reallocate requests, refused ones included
  uint64_t refused = 0;         // requests refused (budget or injection)
  uint64_t largest_request = 0; // largest single size asked for
};

class SimHost {
 public:
  // The one host of the process (the services are plain functions without context).
  static SimHost& instance();

  // Installs the table and map with bn_host_install; uninstall removes them (every service then
  // counts as unavailable).
  void install();
  void uninstall();
  // Back to a fresh host: no files, no console lines or input, counters zero, no budget, no
  // injected failures, all slots offered, a zero memory map. Stays installed if it was.
  void reset();

  // Address window: host address a is memory_base() + a. 16 GiB reserved, touched on demand.
  uint8_t* memory_base() const { return base_; }
  void* host_pointer(uint64_t address) const { return base_ + address; }
  static const uint64_t kWindowSize = 16ull << 30;

  // The table and map as the library sees them; tests may edit them (magic, sizes, slots).
  HostServiceTable& table();
  BootMemoryMap& memory_map();
  // Offers or withdraws one slot (its table entry becomes 0).
  void set_slot_enabled(Service service, bool enabled);

  // Files.
  void put_file(const std::string& name, const std::vector<uint8_t>& bytes);
  // A file of size bytes whose content the caller then writes at the pointer returned (a tool
  // reading a real file straight into the store, without a copy of its own). The bytes are
  // the file's at once; they stay valid until the file is replaced or removed.
  uint8_t* create_file(const std::string& name, uint32_t size);
  std::optional<std::vector<uint8_t>> file(const std::string& name) const;
  bool has_file(const std::string& name) const;
  void remove_file(const std::string& name);
  std::vector<std::string> file_names() const;

  // Console: written lines are recorded; with echo they are also printed to stdout.
  const std::vector<std::string>& console_lines() const { return console_lines_; }
  void clear_console() { console_lines_.clear(); }
  void set_echo(bool echo) { echo_ = echo; }
  // Lines to hand to console_read_line; when the script is empty the host reports no line,
  // unless it reads standard input.
  void push_input_line(const std::string& line) { input_.push_back(line); }
  void set_read_stdin(bool on) { read_stdin_ = on; }
  const std::vector<std::string>& prompts() const { return prompts_; }

  // Allocator.
  const AllocStats& stats() const { return stats_; }
  void reset_peak() { stats_.peak_bytes = stats_.live_bytes; }
  // 0 means no budget. A request that would take live bytes beyond the budget is refused.
  void set_budget(uint64_t bytes) { budget_ = bytes; }
  uint64_t budget() const { return budget_; }

  // Failure injection: the nth call of a service from now on (1 = the next one) fails, and
  // with times > 1 so do the following ones; times < 0 means every call from then on.
  void fail_call(Service service, uint64_t nth, int64_t times = 1);
  void clear_failures();
  uint64_t calls(Service service) const { return calls_[static_cast<int>(service)]; }

  // Service entry points (called through the table).
  int do_lookup(const char* name, HostFileInfo* info);
  int do_store(const char* name, const void* bytes, uint32_t count);
  int do_remove(const char* name);
  void do_write_line(const char* line);
  int do_read_line(char* buffer, size_t size, const char* prompt, uint8_t flag);
  void* do_allocate(uint64_t size);
  void do_deallocate(void* p);
  void* do_reallocate(void* p, uint64_t size);

 private:
  SimHost();
  bool should_fail(Service service);
  uint32_t window_alloc(uint32_t size);
  uint32_t window_alloc_once(uint32_t size);
  void window_free(uint32_t address, uint32_t size);
  void retire(uint32_t address, uint32_t size);
  void release_retired(uint64_t keep_bytes);
  void fill_table();

  struct StoredFile {
    uint32_t address;
    uint32_t size;
  };
  struct Failure {
    uint64_t at_call;
    int64_t times;
  };

  uint8_t* base_ = nullptr;
  bool installed_ = false;
  std::map<std::string, StoredFile> files_;
  std::map<uint32_t, uint32_t> free_ranges_;  // file area: address -> length
  // Bytes of files the host itself replaced or removed (put_file, remove_file), kept readable
  // for a while because a stream opened read-only on them may still be reading them in place
  // (the host's promise). Files the library replaces or removes through the services give
  // their bytes back at once, to the next file stored, as a host short of room would: the file
  // layer copies what its own open streams still read before it asks.
  std::deque<StoredFile> retired_;
  uint64_t retired_bytes_ = 0;
  std::vector<std::string> console_lines_;
  std::vector<std::string> prompts_;
  std::deque<std::string> input_;
  bool echo_ = false;
  bool read_stdin_ = false;
  AllocStats stats_;
  uint64_t budget_ = 0;
  std::map<void*, uint64_t> blocks_;
  uint64_t calls_[static_cast<int>(Service::Count)] = {};
  std::vector<Failure> failures_[static_cast<int>(Service::Count)];
};

// Scoped installation for tests: resets and installs on construction, uninstalls on destruction.
class ScopedHost {
 public:
  ScopedHost() {
    SimHost::instance().reset();
    SimHost::instance().install();
  }
  ~ScopedHost() {
    SimHost::instance().reset();
    SimHost::instance().uninstall();
  }
  SimHost& operator*() { return SimHost::instance(); }
  SimHost* operator->() { return &SimHost::instance(); }
};

// Writes a memory map for probe-heap tests: legacy or 64-bit ranges.
void write_legacy_map(BootMemoryMap& map, uint32_t total_memory,
                      const std::vector<std::pair<uint32_t, uint32_t>>& ranges);
void write_range_map(BootMemoryMap& map, uint32_t total_memory,
                     const std::vector<std::pair<uint64_t, uint64_t>>& ranges);

}  // namespace bnhost
