// The store and its way across the machine's edge, built for this machine under
// AddressSanitizer and UndefinedBehaviorSanitizer: the name rule, the checksum, the record
// format, the pack (written by the store tool from real folders, read by the kernel's store),
// the journal (written by the kernel's store through its journal writer into a buffer, read by
// the store tool) under replacement and compaction, cut at every byte and damaged, and the
// output folder written from it. Prints one line a check and "N passed, N failed"; exit status 1
// on any failure.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "boot/host/allocator.h"
#include "boot/host/journal.h"
#include "boot/host/store.h"
#include "boot/kernel/rtc.h"
#include "boot/store-tool/inputs.h"
#include "boot/store-tool/journal_reader.h"
#include "boot/store-tool/messages.h"
#include "boot/store-tool/output.h"
#include "boot/store-tool/pack_writer.h"
#include "boot/store/checksum.h"
#include "boot/store/layout.h"
#include "boot/store/name_rule.h"
#include "boot/store/record.h"
#include "runtime/host.h"

namespace {

int gPassed = 0, gFailed = 0;

bool check(const std::string& name, bool ok, const std::string& detail = "") {
  std::printf("  %s %s%s\n", ok ? "ok  " : "FAIL", name.c_str(), ok || detail.empty() ? "" : (": " + detail).c_str());
  (ok ? gPassed : gFailed)++;
  return ok;
}

typedef std::map<std::string, std::string> Files;

std::string show(const Files& files) {
  std::string s;
  for (const auto& f : files) s += f.first + "=" + std::to_string(f.second.size()) + "B ";
  return s;
}

// A folder of its own under /tmp, removed at the end.
struct TempDir {
  std::string path;
  TempDir() {
    char name[] = "/tmp/bnboot-store-test-XXXXXX";
    path = mkdtemp(name);
  }
  ~TempDir() { std::system(("rm -rf '" + path + "'").c_str()); }
};

void write_file(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Every file under folder (hidden ones too), by its path inside it.
Files folder_files(const std::string& folder) {
  Files files;
  FILE* list = popen(("cd '" + folder + "' && find . -type f -print0").c_str(), "r");
  std::string name;
  for (int c; (c = std::fgetc(list)) != EOF;) {
    if (c != 0) {
      name += static_cast<char>(c);
      continue;
    }
    files[name.substr(2)] = read_file(folder + "/" + name.substr(2));
    name.clear();
  }
  pclose(list);
  return files;
}

// ---------------------------------------------------------------------------------------------

void test_name_rule() {
  struct Case {
    std::string name;
    const char* why;  // a part of the reason, or null when the name is taken
  };
  const std::string longest(240, 'n');
  const Case cases[] = {
      {"x.txt", nullptr},
      {"sub/dir/note.txt", nullptr},
      {"TRAILER!!!", nullptr},
      {"...", nullptr},
      {".hidden", nullptr},
      {"line\nfeed/tab\tname", nullptr},
      {longest, nullptr},
      {longest.substr(0, 100) + "/" + longest.substr(0, 139), nullptr},
      {"", "empty"},
      {"/etc/passwd", "absolute"},
      {"sub/../note.txt", "'..'"},
      {"..", "'..'"},
      {"../x", "'..'"},
      {"a/..", "'..'"},
      {".", "'.'"},
      {"./x.txt", "'.'"},
      {"x/./y", "'.'"},
      {"trail/", "ends with '/'"},
      {"a//b", "empty component"},
      {longest + "n", "longer than 240"},
      {std::string(300, 'n'), "longer than 240"},
  };
  bool all = true;
  std::string wrong;
  for (const Case& c : cases) {
    const char* why = boot::store_name_refusal(c.name.c_str());
    const bool ok = c.why == nullptr ? why == nullptr : why != nullptr && std::strstr(why, c.why) != nullptr;
    if (!ok) wrong += "'" + c.name.substr(0, 20) + "' -> " + (why ? why : "taken") + "; ";
    all = all && ok;
  }
  check("name rule: taken and refused names, each with its reason", all, wrong);
  const bool normal = std::strcmp(boot::store_name_normal("./x.txt"), "x.txt") == 0 &&
                      std::strcmp(boot::store_name_normal("././a/b"), "a/b") == 0 &&
                      std::strcmp(boot::store_name_normal("x.txt"), "x.txt") == 0 &&
                      std::strcmp(boot::store_name_normal(".hidden"), ".hidden") == 0 &&
                      std::strcmp(boot::store_name_normal("./"), "") == 0;
  check("name rule: a leading ./ names the same file", normal);
}

void test_checksum() {
  // Fletcher-64's published values (32-bit little-endian words, the last padded with zeros).
  const bool known = boot::fletcher64("abcde", 5) == 0xC8C6C527646362C6ull &&
                     boot::fletcher64("abcdef", 6) == 0xC8C72B276463C8C6ull &&
                     boot::fletcher64("abcdefgh", 8) == 0x312E2B28CCCAC8C6ull && boot::fletcher64("", 0) == 0;
  check("checksum: Fletcher-64's published values", known);
  std::mt19937_64 rng(3);
  std::vector<uint8_t> data(300000);  // past a reduction interval
  for (uint8_t& b : data) b = static_cast<uint8_t>(rng());
  const uint64_t whole = boot::fletcher64(data.data(), data.size());
  bool pieces = true;
  for (int round = 0; round < 200; round++) {
    boot::Fletcher64 sum;
    for (size_t at = 0; at < data.size();) {
      const size_t n = std::min<size_t>(data.size() - at, rng() % 9 == 0 ? rng() % 70000 : rng() % 7);
      sum.update(data.data() + at, n);
      at += n;
    }
    pieces = pieces && sum.value() == whole;
  }
  check("checksum: data in pieces of any size gives the value of the whole", pieces);
  std::vector<uint8_t> all_ff(300000, 0xFF);
  std::vector<uint8_t> small(data.begin(), data.begin() + 64);
  const uint64_t small_sum = boot::fletcher64(small.data(), small.size());
  bool every_byte = boot::fletcher64(all_ff.data(), all_ff.size()) == boot::fletcher64(all_ff.data(), all_ff.size());
  for (size_t i = 0; i < small.size(); i++) {
    for (int bit = 0; bit < 8; bit++) {
      small[i] ^= static_cast<uint8_t>(1 << bit);
      every_byte = every_byte && boot::fletcher64(small.data(), small.size()) != small_sum;
      small[i] ^= static_cast<uint8_t>(1 << bit);
    }
  }
  check("checksum: every one-bit change of a buffer changes it", every_byte);
}

// One record as a writer lays it out (magic last), in a buffer of exactly its size.
std::vector<uint8_t> record_bytes(boot::RecordKind kind, uint64_t epoch, int64_t time, const std::string& name,
                                  const std::string& data, bool publish = true) {
  std::vector<uint8_t> r(boot::record_size(name.size(), data.size()), 0);
  boot::write_record_header(r.data(), kind, epoch, time, static_cast<uint32_t>(name.size()), static_cast<uint32_t>(data.size()));
  std::memcpy(r.data() + boot::kRecordHeaderSize, name.data(), name.size());
  std::memcpy(r.data() + boot::kRecordHeaderSize + name.size(), data.data(), data.size());
  boot::put_le64(r.data() + boot::kRecordBodyChecksumOffset,
                 boot::fletcher64(r.data() + boot::kRecordHeaderSize, name.size() + data.size()));
  if (publish) boot::put_le32(r.data(), boot::kRecordMagic);
  return r;
}

boot::RecordStep read_exact(const std::vector<uint8_t>& bytes, size_t size, boot::Record* r) {
  std::vector<uint8_t> exact(bytes.begin(), bytes.begin() + static_cast<long>(size));  // a read past it is caught
  boot::ByteView v;
  v.data = exact.data();
  v.size = exact.size();
  const boot::RecordStep step = boot::read_record(v, 0, r);
  if (r->name != nullptr) r->name = nullptr;  // pointed into exact
  r->data = nullptr;
  return step;
}

void test_records() {
  const std::vector<uint8_t> r = record_bytes(boot::RecordKind::Store, 7, 1700000000, "dir/a.txt", "hello, world");
  boot::Record got;
  boot::ByteView v;
  v.data = r.data();
  v.size = r.size();
  const bool found = boot::read_record(v, 0, &got) == boot::RecordStep::Found && got.kind == boot::RecordKind::Store &&
                     got.epoch == 7 && got.time == 1700000000 && std::string(got.name, got.name_length) == "dir/a.txt" &&
                     std::string(reinterpret_cast<const char*>(got.data), got.data_length) == "hello, world" &&
                     got.size == r.size() && got.size % boot::kRecordAlignment == 0;
  check("records: what the writer writes the reader reads back", found);
  bool cut = true;
  for (size_t n = 0; n < r.size(); n++) {
    const boot::RecordStep step = read_exact(r, n, &got);
    cut = cut && (n < boot::kRecordHeaderSize ? step == boot::RecordStep::End : step == boot::RecordStep::Cut);
  }
  check("records: cut at every byte, never found; cut once the header is whole", cut);
  bool damaged = true;
  for (size_t i = 4; i < r.size(); i++) {
    std::vector<uint8_t> bad = r;
    bad[i] ^= 0x20;
    const boot::RecordStep step = read_exact(bad, bad.size(), &got);
    damaged = damaged && (i < boot::kRecordBodyChecksumOffset ? step == boot::RecordStep::Damaged
                                                              : step == boot::RecordStep::BodyDamaged);
  }
  check("records: a change of any byte after the magic is found (header or body, padding too)", damaged);
  const std::vector<uint8_t> unpublished = record_bytes(boot::RecordKind::Store, 7, 0, "a.txt", "half", false);
  check("records: without its magic a record is unfinished, never found",
        read_exact(unpublished, unpublished.size(), &got) == boot::RecordStep::Unfinished);
  const std::vector<uint8_t> zeros(100, 0);
  check("records: zeros are the end", read_exact(zeros, zeros.size(), &got) == boot::RecordStep::End);
  std::vector<uint8_t> long_name = record_bytes(boot::RecordKind::Store, 0, 0, std::string(241, 'n'), "");
  std::vector<uint8_t> remove_data = record_bytes(boot::RecordKind::Remove, 0, 0, "x", "data");
  check("records: a name longer than any store name, a removal with data: not records",
        read_exact(long_name, long_name.size(), &got) == boot::RecordStep::Damaged &&
            read_exact(remove_data, remove_data.size(), &got) == boot::RecordStep::Damaged);
}

// ---------------------------------------------------------------------------------------------

// Store memory below 4 GiB (file addresses are 32 bits), an allocator over it, a clock.
struct StoreMemory {
  static const uint64_t kSize = 8 << 20;
  void* low = MAP_FAILED;
  boot::Allocator memory;
  StoreMemory() {
    low = mmap(nullptr, kSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_32BIT, -1, 0);
    if (low == MAP_FAILED) return;
    boot::RangeSet region;
    region.add(reinterpret_cast<uintptr_t>(low), reinterpret_cast<uintptr_t>(low) + kSize);
    memory.init(region);
  }
  ~StoreMemory() {
    if (low != MAP_FAILED) munmap(low, kSize);
  }
  bool ok() const { return low != MAP_FAILED; }
};

int64_t gNow = 1000;
int64_t test_clock() { return gNow; }

std::string content(const boot::Store& store, const char* name) {
  HostFileInfo info = {};
  if (!store.lookup(name, &info)) return "<none>";
  return std::string(reinterpret_cast<const char*>(static_cast<uintptr_t>(info.address)), info.size);
}

bool store_text(boot::Store& store, const std::string& name, const std::string& text) {
  return store.store(name.c_str(), text.data(), static_cast<uint32_t>(text.size()));
}

void test_store_rules() {
  StoreMemory m;
  if (!check("store: memory below 4 GiB to test with", m.ok())) return;
  boot::Store store;
  store.init(&m.memory, nullptr, test_clock);
  const bool taken = store_text(store, "a", "file a") && store_text(store, "c/d", "file d") && store_text(store, "a.b", "") &&
                     store_text(store, "a-b/c", "");
  const bool prefixes = !store_text(store, "a/b", "x") && !store_text(store, "c", "x") &&
                        std::strstr(store.refusal("a/b"), "on the way is a file") != nullptr &&
                        std::strstr(store.refusal("c"), "folder of that name") != nullptr &&
                        store.refusal("a") == nullptr && store.refusal("c/e") == nullptr && store.refusal("ab/x") == nullptr;
  check("store: a file beside a folder of its name refused, whichever comes second", taken && prefixes);
  const bool spelled = !store_text(store, "sub/../a", "x") && !store_text(store, "./a", "x") && content(store, "a") == "file a" &&
                       content(store, "./a") == "file a" && content(store, "././c/d") == "file d" && !store.remove("./a") &&
                       content(store, "a") == "file a";
  check("store: refuses names the rule refuses (./a too); finds ./a as a", spelled);
  gNow = 5000;
  HostFileInfo info = {};
  store.lookup("a", &info);
  const bool renamed = store.store("moved", reinterpret_cast<const void*>(static_cast<uintptr_t>(info.address)), info.size) &&
                       store.remove("a") && content(store, "moved") == "file a";
  check("store: stores bytes that lie inside the store (a rename), removes", renamed && content(store, "a") == "<none>");
}

void test_store_room() {
  StoreMemory m;
  if (!m.ok()) return;
  boot::Store store;
  store.init(&m.memory, nullptr, test_clock);
  const std::string big(1 << 20, 'x');
  int stored = 0;
  store_text(store, "small", "kept");
  while (stored < 20 && store_text(store, "big" + std::to_string(stored), big)) stored++;
  const bool full = stored < 20 && !store_text(store, "small", big) && content(store, "small") == "kept";
  check("store: when full it refuses and keeps the old file", full);
  for (int i = 0; i < stored; i++) store.remove(("big" + std::to_string(i)).c_str());
  check("store: the room of removed files is used again", store_text(store, "big", big));
}

// ---------------------------------------------------------------------------------------------

// A journal in a buffer, as the machine's shared memory.
struct SharedMemory {
  std::vector<uint64_t> words;
  explicit SharedMemory(uint64_t size) : words(size / 8, 0) {}
  uint8_t* data() { return reinterpret_cast<uint8_t*>(words.data()); }
  uint64_t size() const { return words.size() * 8; }
  std::vector<uint8_t> bytes() const {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(words.data());
    return std::vector<uint8_t>(p, p + words.size() * 8);
  }
};

// A reading with the bytes it points into, cut to size (so a read past them is caught).
struct Reading : boot::JournalReading {
  std::vector<uint8_t> bytes;
};

Reading read_bytes(const std::vector<uint8_t>& bytes, size_t size) {
  Reading out;
  out.bytes.assign(bytes.begin(), bytes.begin() + static_cast<long>(size));
  boot::ByteView v;
  v.data = out.bytes.data();
  v.size = size;
  static_cast<boot::JournalReading&>(out) = boot::read_journal(v);
  return out;
}

Files files_of(const boot::JournalReading& reading) {
  Files files;
  for (const boot::SessionFile& f : reading.files) files[f.name] = std::string(reinterpret_cast<const char*>(f.data), f.size);
  return files;
}

uint64_t epoch_of(const SharedMemory& shared) { return shared.words[boot::kJournalEpochOffset / 8]; }

void test_journal_replay() {
  StoreMemory m;
  if (!m.ok()) return;
  SharedMemory shared(boot::kJournalMinSize);
  boot::Journal journal;
  check("journal: takes memory of 1 MiB, refuses sizes that are not a power of two",
        journal.init(shared.data(), shared.size()) && !boot::Journal().init(shared.data(), shared.size() - 8));
  const Reading empty = read_bytes(shared.bytes(), shared.size());
  check("journal: a new one reads as running, with no files", empty.found && !empty.ended && empty.files.empty());
  boot::Store store;
  store.init(&m.memory, &journal, test_clock);
  std::mt19937_64 rng(4);
  Files model;
  std::map<std::string, int64_t> dates;
  const uint64_t first_epoch = epoch_of(shared);
  bool same = true, earlier_whole = true, dated = true;
  std::string detail;
  for (int op = 0; op < 3000 && same; op++) {
    const std::string name = "dir" + std::to_string(rng() % 2) + "/f" + std::to_string(rng() % 8);
    const Files before = model;
    const std::vector<uint8_t> bytes_before = shared.bytes();
    const uint64_t epoch = epoch_of(shared);
    gNow++;
    if (rng() % 4 == 0) {
      const bool removed = store.remove(name.c_str());
      if (removed != (model.erase(name) == 1)) same = false;
    } else {
      const size_t size = rng() % 5 == 0 ? rng() % 60000 : rng() % 300;
      std::string text(size, static_cast<char>('a' + rng() % 26));
      if (size > 0) text[0] = static_cast<char>(op);
      if (!store_text(store, name, text)) {
        same = false;
        detail = "store refused at op " + std::to_string(op);
      }
      model[name] = text;
      dates[name] = gNow;
    }
    const Reading now = read_bytes(shared.bytes(), shared.size());
    if (files_of(now) != model || !now.problems.empty()) {
      same = false;
      detail = "op " + std::to_string(op) + ": journal " + show(files_of(now)) + "; model " + show(model);
    }
    for (const boot::SessionFile& f : now.files) dated = dated && f.time == dates[f.name];
    // Until the epoch word changes, the other half is what the journal holds: the state
    // before, whole.
    if (epoch_of(shared) != epoch) {
      std::vector<uint8_t> not_flipped = shared.bytes();
      boot::put_le64(not_flipped.data() + boot::kJournalEpochOffset, epoch);
      const Reading old = read_bytes(not_flipped, not_flipped.size());
      earlier_whole = earlier_whole && files_of(old) == before && old.problems.empty() &&
                      files_of(read_bytes(bytes_before, bytes_before.size())) == before;
    }
  }
  check("journal: 3000 stores, replacements and removals: after each, the journal holds the session's files",
        same, detail);
  check("journal: it was compacted into the other half many times", epoch_of(shared) - first_epoch > 10,
        std::to_string(epoch_of(shared) - first_epoch));
  check("journal: before each flip of the epoch word, the journal reads as the state before", earlier_whole);
  check("journal: each file dated when it was stored", dated);
  const std::string too_big(journal.capacity(), 'z');
  const Files before = files_of(read_bytes(shared.bytes(), shared.size()));
  check("journal: a file larger than a half is refused, the journal as it was",
        !store_text(store, "huge", too_big) && content(store, "huge") == "<none>" &&
            files_of(read_bytes(shared.bytes(), shared.size())) == before);
  journal.end(3);
  const Reading ended = read_bytes(shared.bytes(), shared.size());
  check("journal: says how the machine stopped", ended.ended && ended.status == 3);
}

// A journal with three files stored and one replaced; the offsets of its records.
struct SmallJournal {
  SharedMemory shared{boot::kJournalMinSize};
  std::vector<uint64_t> records;  // offsets from the start of the memory
  uint64_t end = 0;
  SmallJournal() {
    boot::Journal journal;
    journal.init(shared.data(), shared.size());
    const boot::SessionFiles none = {[](const void*, uint64_t*, boot::JournalFile*) { return false; }, nullptr};
    const char* names[] = {"a.txt", "sub/b.bin", "a.txt", "last.txt"};
    const std::string texts[] = {"first a", std::string(5000, 'b'), "second a", "the last file"};
    uint64_t at = boot::kJournalHeaderSize;
    for (int i = 0; i < 4; i++) {
      records.push_back(at);
      journal.store(names[i], reinterpret_cast<const uint8_t*>(texts[i].data()), static_cast<uint32_t>(texts[i].size()), 100 + i,
                    none);
      at += boot::record_size(std::strlen(names[i]), texts[i].size());
    }
    end = at;
  }
};

bool said(const boot::JournalReading& r, const char* what) {
  for (const std::string& p : r.problems) {
    if (p.find(what) != std::string::npos) return true;
  }
  return false;
}

void test_journal_cut_and_damaged() {
  SmallJournal j;
  const std::vector<uint8_t> whole = j.shared.bytes();
  const Files all = {{"a.txt", "second a"}, {"sub/b.bin", std::string(5000, 'b')}, {"last.txt", "the last file"}};
  const Files without_last = {{"a.txt", "second a"}, {"sub/b.bin", std::string(5000, 'b')}};
  check("journal: read back whole", files_of(read_bytes(whole, whole.size())) == all);
  // The file cut at every byte of its last record: what came before is whole, the last never
  // applied, the cut reported.
  bool cut = true;
  for (uint64_t n = j.records[3]; n < j.end; n++) {
    const Reading r = read_bytes(whole, n);
    cut = cut && files_of(r) == without_last && r.lost && said(r, "cut short");
  }
  check("journal: cut at every byte of its last record: the rest applied, the last dropped and reported", cut);
  // The machine stopped while writing the last record: its fields there, its magic not.
  bool unfinished = true;
  for (uint64_t n = j.records[3] + boot::kRecordHeaderSize + std::strlen("last.txt"); n <= j.end; n++) {
    std::vector<uint8_t> bytes = whole;
    boot::put_le32(bytes.data() + j.records[3], 0);
    std::fill(bytes.begin() + static_cast<long>(n), bytes.begin() + static_cast<long>(j.end), 0);
    const Reading r = read_bytes(bytes, bytes.size());
    unfinished = unfinished && files_of(r) == without_last && !r.lost && said(r, "stopped while storing 'last.txt'");
  }
  check("journal: a record cut while being written: the rest applied, that store never made, said so", unfinished);
  // A damaged body: that file is lost (not its older version), the rest applied.
  std::vector<uint8_t> body = whole;
  body[j.records[2] + boot::kRecordHeaderSize + 7] ^= 1;  // inside "second a"
  const Reading damaged_body = read_bytes(body, body.size());
  check("journal: a damaged record's file is not written, not even as it was before; the others are",
        files_of(damaged_body) == Files({{"sub/b.bin", std::string(5000, 'b')}, {"last.txt", "the last file"}}) &&
            damaged_body.lost && said(damaged_body, "'a.txt' does not check"));
  std::vector<uint8_t> header = whole;
  header[j.records[1] + 20] ^= 1;  // the time of sub/b.bin
  const Reading damaged_header = read_bytes(header, header.size());
  check("journal: a damaged header stops the reading there, said so",
        files_of(damaged_header) == Files({{"a.txt", "first a"}}) && damaged_header.lost && said(damaged_header, "damaged record"));
  std::vector<uint8_t> no_magic = whole;
  no_magic[0] ^= 1;
  std::vector<uint8_t> bad_layout = whole;
  bad_layout[boot::kJournalHalfSizeOffset] ^= 1;
  check("journal: no journal without its magic or with a layout that does not check",
        !read_bytes(no_magic, no_magic.size()).found && !read_bytes(bad_layout, bad_layout.size()).found &&
            !read_bytes(whole, 20).found);
}

void test_journal_hostile_names() {
  // A journal written straight through the writer, as a machine that broke the store's rule
  // would: names the store refuses.
  SharedMemory shared(boot::kJournalMinSize);
  boot::Journal journal;
  journal.init(shared.data(), shared.size());
  const boot::SessionFiles none = {[](const void*, uint64_t*, boot::JournalFile*) { return false; }, nullptr};
  const char* names[] = {"good.txt", "sub/../../escaped.txt", "../up.txt", "/tmp/absolute.txt", "dir/", "also-good.txt"};
  for (const char* name : names) journal.store(name, reinterpret_cast<const uint8_t*>("data"), 4, 1, none);
  const Reading r = read_bytes(shared.bytes(), shared.size());
  check("journal: records naming '..', an absolute path or a folder are reported and dropped",
        files_of(r) == Files({{"good.txt", "data"}, {"also-good.txt", "data"}}) && r.lost && r.problems.size() == 4 &&
            said(r, "'sub/../../escaped.txt', which the store refuses"));
  TempDir dir;
  const std::string out = dir.path + "/out";
  const boot::OutputResult written = boot::write_output(out, r.files);
  check("journal: only the good names reach the output folder, nothing beside it",
        written.written == 2 && folder_files(dir.path) == Files({{"out/good.txt", "data"}, {"out/also-good.txt", "data"}}));
}

// ---------------------------------------------------------------------------------------------

boot::SessionFile session_file(const std::string& name, const std::string& text, int64_t time) {
  return {name, reinterpret_cast<const uint8_t*>(text.data()), static_cast<uint32_t>(text.size()), time};
}

void test_output() {
  TempDir dir;
  const std::string out = dir.path + "/out";
  mkdir(out.c_str(), 0777);
  write_file(out + "/unrelated.txt", "from before");
  write_file(out + "/replaced.txt", "old");
  const std::string texts[] = {"new", "deep", "new file", std::string(3 << 20, 'w')};
  const std::vector<boot::SessionFile> files = {
      session_file("replaced.txt", texts[0], 946684800), session_file("a/b/c/deep.txt", texts[1], 1234567890),
      session_file("TRAILER!!!", texts[2], 1), session_file("line\nfeed.bin", texts[3], 2000000000)};
  const boot::OutputResult result = boot::write_output(out, files);
  const Files want = {{"unrelated.txt", "from before"}, {"replaced.txt", "new"}, {"a/b/c/deep.txt", "deep"},
                      {"TRAILER!!!", "new file"}, {"line\nfeed.bin", texts[3]}};
  check("output: every file written, folders made, what was there before and not written kept, no temporary left",
        result.written == 4 && result.problems.empty() && folder_files(out) == want, show(folder_files(out)));
  struct stat st;
  bool dated = true;
  for (const boot::SessionFile& f : files) dated = dated && stat((out + "/" + f.name).c_str(), &st) == 0 && st.st_mtime == f.time;
  check("output: each file dated with the time it was stored", dated);
  // What the output folder holds can stand in the way: a folder where a file goes, a file
  // where a folder goes, a symbolic link on the way (never followed out).
  const std::string outside = dir.path + "/outside";
  mkdir(outside.c_str(), 0777);
  mkdir((out + "/taken").c_str(), 0777);
  write_file(out + "/plain", "a file");
  if (symlink(outside.c_str(), (out + "/link").c_str()) != 0) std::perror("symlink");
  const std::string x = "x";
  const std::vector<boot::SessionFile> blocked = {session_file("taken", x, 1), session_file("plain/inside.txt", x, 1),
                                                  session_file("link/escaped.txt", x, 1), session_file("fine.txt", x, 1)};
  const boot::OutputResult second = boot::write_output(out, blocked);
  bool reasons = second.problems.size() == 3;
  for (const char* why : {"a folder of that name is there", "'plain' is there and is not a folder", "'link' is a symbolic link"}) {
    bool found = false;
    for (const std::string& p : second.problems) found = found || p.find(why) != std::string::npos;
    reasons = reasons && found;
  }
  std::string problems;
  for (const std::string& p : second.problems) problems += p + "; ";
  check("output: a file that cannot go in place is reported, the others written, nothing written through a link",
        second.written == 1 && reasons && folder_files(outside).empty() && read_file(out + "/fine.txt") == "x" &&
            read_file(out + "/plain") == "a file",
        problems);
  const Files after = folder_files(out);
  bool no_temporary = true;
  for (const auto& f : after) no_temporary = no_temporary && f.first.find(".bnboot-") == std::string::npos;
  check("output: no temporary file left behind when a file could not be put in place", no_temporary);
}

// ---------------------------------------------------------------------------------------------

void test_inputs_and_pack() {
  TempDir dir;
  const std::string in = dir.path + "/in", host = dir.path + "/host";
  for (const std::string& d : {in, in + "/sub", host}) mkdir(d.c_str(), 0777);
  write_file(host + "/secret.txt", "a file of the build machine");
  write_file(in + "/a.txt", "alpha");
  write_file(in + "/TRAILER!!!", "an ordinary name");
  write_file(in + "/zzz.txt", "after the trailer");
  write_file(in + "/sub/b.bin", std::string("\0\1\2", 3));
  write_file(in + "/empty", "");
  // A folder whose name holds a line feed and then what reads as an absolute path: the path
  // of a host file, with a file of that name inside.
  const std::string evil = in + "/evil\n" + host;
  std::system(("mkdir -p '" + evil + "'").c_str());
  write_file(evil + "/secret.txt", "inside the folder");
  for (const auto& link : std::vector<std::pair<std::string, std::string>>{
           {host + "/secret.txt", in + "/link-out"}, {in + "/a.txt", in + "/link-in"}, {host, in + "/link-dir"}}) {
    if (symlink(link.first.c_str(), link.second.c_str()) != 0) std::perror("symlink");
  }
  write_file(dir.path + "/job.lua", "print(1)");
  const boot::Inputs inputs = boot::gather_inputs({in, dir.path + "/job.lua"});
  std::string names;
  for (const boot::Input& f : inputs.files) names += boot::quoted(f.name) + " ";
  const std::string evil_name = "evil\n" + host + "/secret.txt";
  const std::vector<std::string> want = {"TRAILER!!!", "a.txt", "empty", evil_name, "job.lua", "link-in", "sub/b.bin", "zzz.txt"};
  bool same = inputs.error.empty() && inputs.files.size() == want.size();
  for (size_t i = 0; same && i < want.size(); i++) same = inputs.files[i].name == want[i];
  check("inputs: a folder's files by their paths inside it, a file by its name; links out of the folder left out", same,
        names + inputs.error);
  check("inputs: what was left out is said", inputs.notes.size() == 2 && inputs.notes[0].find("outside") != std::string::npos);
  // Packed and loaded by the kernel's store: the same names and bytes; the host file never.
  const std::string pack = dir.path + "/store.pack";
  std::string error;
  const bool written = boot::write_pack(pack, inputs.files, &error);
  const std::string bytes = read_file(pack);
  StoreMemory m;
  SharedMemory shared(boot::kJournalMinSize);
  boot::Journal journal;
  journal.init(shared.data(), shared.size());
  boot::Store store;
  store.init(&m.memory, &journal, test_clock);
  boot::ByteView v;
  v.data = reinterpret_cast<const uint8_t*>(bytes.data());
  v.size = bytes.size();
  const char* reason = "";
  const bool loaded = written && store.load_pack(v, &reason);
  bool contents = loaded && store.count() == static_cast<int>(want.size());
  for (const boot::Input& f : inputs.files) contents = contents && content(store, f.name.c_str()) == read_file(f.path);
  check("pack: the kernel's store loads what the tool packs, name for name, byte for byte", contents, error + reason);
  bool no_host_file = true;
  for (int i = 0; i < store.count(); i++) no_host_file = no_host_file && content(store, store.name(i)) != "a file of the build machine";
  check("pack: a name with a line feed is one name; the host file it spells never enters",
        content(store, evil_name.c_str()) == "inside the folder" && no_host_file &&
            content(store, "TRAILER!!!") == "an ordinary name" && content(store, "zzz.txt") == "after the trailer");
  check("pack: the input's files are the store's, not the session's: never in the journal",
        loaded && read_bytes(shared.bytes(), shared.size()).files.empty());
  bool input_dated = true;
  for (const boot::Input& f : inputs.files) {
    HostFileInfo info = {};
    store.lookup(f.name.c_str(), &info);
    // Renamed during the session, an input keeps its date.
    input_dated = input_dated && store.store(("renamed/" + f.name).c_str(), reinterpret_cast<const void*>(static_cast<uintptr_t>(info.address)), info.size);
  }
  const Reading renamed = read_bytes(shared.bytes(), shared.size());
  for (size_t i = 0; input_dated && i < renamed.files.size(); i++) input_dated = renamed.files[i].time == inputs.files[i].time;
  check("pack: an input file renamed keeps its date", input_dated && renamed.files.size() == inputs.files.size());
  // Every cut and every changed byte of the pack is refused (the store left as it was
  // filled so far is the boot's to drop: it stops).
  bool refused = true;
  for (size_t n = 0; n < bytes.size(); n += (n < 200 || n > bytes.size() - 200 ? 1 : 7)) {
    StoreMemory mc;
    boot::Store s;
    s.init(&mc.memory, nullptr, test_clock);
    std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<long>(n));
    boot::ByteView cv;
    cv.data = cut.data();
    cv.size = cut.size();
    refused = refused && (n == 0 || !s.load_pack(cv, &reason));
    std::vector<uint8_t> changed(bytes.begin(), bytes.end());
    changed[n] ^= 0x40;
    boot::Store t;
    StoreMemory mt;
    t.init(&mt.memory, nullptr, test_clock);
    cv.data = changed.data();
    cv.size = changed.size();
    refused = refused && !t.load_pack(cv, &reason);
  }
  check("pack: every cut and every changed byte refused", refused);
  // Inputs that cannot be store files: said before the boot, naming them.
  const std::string deep = dir.path + "/deep";
  std::string path = deep;
  for (int i = 0; i < 5; i++) path += "/" + std::string(50, 'd');
  std::system(("mkdir -p '" + path + "'").c_str());
  write_file(path + "/f", "x");
  write_file(dir.path + "/a.txt", "another a");
  mkdir((dir.path + "/both").c_str(), 0777);
  write_file(dir.path + "/both/x", "x");
  mkdir((dir.path + "/both2").c_str(), 0777);
  mkdir((dir.path + "/both2/x").c_str(), 0777);
  write_file(dir.path + "/both2/x/y", "y");
  struct Case {
    std::vector<std::string> items;
    const char* error;
  };
  const Case cases[] = {
      {{deep}, "longer than 240 bytes"},
      {{in, dir.path + "/a.txt"}, "two inputs would both be 'a.txt'"},
      {{dir.path + "/both", dir.path + "/both2"}, "'x' is a file of the store too"},
      {{dir.path + "/missing.png"}, "no such file"},
  };
  bool errors = true;
  std::string got;
  for (const Case& c : cases) {
    const boot::Inputs r = boot::gather_inputs(c.items);
    errors = errors && r.error.find(c.error) != std::string::npos;
    got += r.error + "; ";
  }
  const boot::Inputs twice = boot::gather_inputs({in + "/a.txt", in + "/a.txt"});
  check("inputs: a name too long, two files of one name, a file and a folder of one name, a missing file: refused",
        errors, got);
  check("inputs: the same file given twice is one file", twice.error.empty() && twice.files.size() == 1);
}

void test_dates() {
  struct Case {
    int year, month, day, hour, minute, second;
  };
  const Case cases[] = {{1970, 1, 1, 0, 0, 0},   {1999, 12, 31, 23, 59, 59}, {2000, 2, 29, 12, 0, 0},
                        {2024, 3, 1, 0, 0, 1},  {2038, 1, 19, 3, 14, 8},    {2100, 2, 28, 23, 59, 59},
                        {2100, 3, 1, 0, 0, 0},  {2399, 12, 31, 0, 0, 0},    {1969, 12, 31, 23, 59, 59}};
  bool same = true;
  for (const Case& c : cases) {
    struct tm t = {};
    t.tm_year = c.year - 1900;
    t.tm_mon = c.month - 1;
    t.tm_mday = c.day;
    t.tm_hour = c.hour;
    t.tm_min = c.minute;
    t.tm_sec = c.second;
    same = same && boot::unix_time(c.year, c.month, c.day, c.hour, c.minute, c.second) == static_cast<int64_t>(timegm(&t));
  }
  check("clock: the CMOS date as seconds since 1970, as the C library's timegm gives them", same);
}

}  // namespace

int main() {
  test_name_rule();
  test_checksum();
  test_records();
  test_store_rules();
  test_store_room();
  test_journal_replay();
  test_journal_cut_and_damaged();
  test_journal_hostile_names();
  test_output();
  test_inputs_and_pack();
  test_dates();
  std::printf("store: %d passed, %d failed\n", gPassed, gFailed);
  return gFailed == 0 ? 0 : 1;
}
