// Drives a random sequence of file-layer calls against the simulated host and, side by side,
// against a plain model of streams, the file store and the console; any difference in a
// result, a flag, bn_errno, the stored files or the console lines stops the run.
//
// A read-only stream reads its file's bytes in place; the simulated host frees them as soon as
// the layer replaces or removes the file, so the layer must give such a stream a copy of its
// own first. The model follows that: a stream reading in place always reads its name's stored
// content, and takes a private copy (or fails the change, without memory) when it changes.
#include <limits.h>
#include <stddef.h>
#include <stdint.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "crt/alloc.h"
#include "host/sim_host.h"
#include "runtime/bnfs.h"
#include "runtime/bnfs_file.h"
#include "runtime/console.h"

namespace {

using bnhost::Service;
using bnhost::SimHost;

// The condition is evaluated exactly once and often contains the real call itself, so a CHECK
// can't be dropped without changing the run. In a comparison of real and model calls C++ leaves
// the order of the two sides open; that is harmless because the model touches only its own state.
#define CHECK(cond)                                                              \
  do {                                                                           \
    if (!(cond)) {                                                               \
      std::fprintf(stderr, "bnfs_fuzz: mismatch at line %d: %s\n", __LINE__, #cond); \
      std::abort();                                                              \
    }                                                                            \
  } while (0)

// Odd modes are deliberate: "x" and "" contain none of r, w, a or +, so model_open yields a stream
// that is neither readable nor writable, while a lone "+" gives both.
const char* const kModes[] = {"r", "rb", "w", "wb", "a", "a+", "r+", "w+", "x", "", "+", "ab"};
const int kModeCount = sizeof(kModes) / sizeof(kModes[0]);
// Must stay a power of two: step picks the slot by masking with kStreams - 1.
const int kStreams = 4;
// A growth beyond this is refused by the host's budget in every run: the driver's positions
// are either small or near LONG_MAX.
const uint64_t kHugeNeed = 1ull << 40;

// The 240-byte name is the longest model_open accepts, the 241-byte one is refused. The limit and
// the special __bnfs_ names matter only when opening; for remove, rename and whole-file calls they
// are ordinary names in the store.
std::vector<std::string> names() {
  return {"a", "b", "dir/c", "__bnfs_stdin", "__bnfs_stdout", "__bnfs_stderr",
          std::string(240, 'n'), std::string(241, 'n')};
}

// Reads past the end give 0, so an operation whose operands are cut off still runs with defined
// values.
struct Input {
  const uint8_t* p;
  size_t n;
  uint8_t byte() {
    if (n == 0) return 0;
    n--;
    return *p++;
  }
  uint16_t u16() { return static_cast<uint16_t>(byte() | byte() << 8); }
};

struct ModelConsole {
  std::string pending;
  std::vector<std::string> lines;
  // The host takes a NUL-terminated line: it sees the text up to the first NUL byte.
  void emit() {
    // Only the emitted text is cut at the NUL; pending keeps the bytes after it until the line
    // goes out, and compare checks them there.
    lines.push_back(pending.substr(0, pending.find('\0')));
    pending.clear();
  }
  void write(const std::string& s) {
    for (char c : s) {
      if (c == '\b') {
        // A backspace reaches only into the unfinished line; with nothing pending it is ignored.
        if (!pending.empty()) pending.pop_back();
      } else if (c == '\r') {
      } else if (c == '\n') {
        emit();
      } else {
        // The line is emitted when a 512th byte arrives, not when the 511th is stored, so 511
        // bytes followed by a newline give one line and no empty one after it.
        if (pending.size() == 511) emit();
        pending.push_back(c);
      }
    }
  }
  void flush() {
    // Unlike a newline, a flush with nothing pending adds no empty line.
    if (!pending.empty()) emit();
  }
};

struct ModelStream {
  FileKind kind = FileKind::Regular;
  std::string name;
  std::string content;
  uint64_t capacity = 0;
  uint64_t position = 0;
  int pushback = -1;
  bool readable = false, writable = false, append = false, dirty = false, eof = false, error = false;
  bool in_place = false;
  bool private_copy = false;  // read-only, with a buffer of its own since its file changed
  // Input line being consumed, its newline included; line_position is the next byte to hand out.
  std::string line;
  size_t line_position = 0;
};

struct Model {
  std::map<std::string, std::string> files;
  // Which host services are on offer. Step 17 switches the flag and the host together; a flag out
  // of step with the host would show up as a false mismatch.
  bool lookup = true, store = true, remove = true, memory = true;
  ModelConsole console;
  std::deque<std::string> input;
  // Changed only by failures and never cleared by a success, so compare also notices a real call
  // that sets bn_errno without cause.
  int error_code = 0;
};

// A null real marks the slot closed; its model is then stale and must not be read as a live
// stream.
struct Slot {
  BNFSFile* real = nullptr;
  ModelStream model;
};

class Driver {
 public:
  explicit Driver(Input in) : in_(in), names_(names()) {}

  void run() {
    while (in_.n > 0) {
      step(in_.byte());
      compare();
    }
    // Closing may write files back, hence the second compare, and it must precede the live-byte
    // check made after run returns.
    for (int i = 0; i < kStreams; i++) close_slot(i);
    compare();
  }

 private:
  // Growth as the layer does it: first the need itself (at least 256), then doubling. False
  // when the host would refuse.
  bool grow(ModelStream& s, uint64_t need) {
    if (s.capacity >= need) return true;
    if (!m_.memory || need > kHugeNeed) return false;
    // From capacity 0, a need of 10 gives 256 and a need of 300 gives 300; a later need of 301
    // doubles that to 600. compare checks capacity exactly, so this must follow the layer's own
    // policy.
    uint64_t cap = s.capacity != 0 ? s.capacity : need > 256 ? need : 256;
    while (cap < need) cap *= 2;
    s.capacity = cap;
    return true;
  }

  // Leaves the error code to the callers: write_back and rename set one on failure, the whole-file
  // write does not.
  bool store_file(const std::string& name, const std::string& content) {
    if (!m_.store) return false;
    m_.files[name] = content;
    return true;
  }

  bool write_back(ModelStream& s) {
    if (s.kind != FileKind::Regular || !s.dirty) return true;
    if (!keep_readers(s.name)) {
      s.error = true;
      return false;
    }
    if (!store_file(s.name, s.content)) {
      m_.error_code = 5;
      s.error = true;
      return false;
    }
    s.dirty = false;
    return true;
  }

  // Before the layer replaces or removes `name`: the streams reading it in place take copies,
  // each exactly its size; without memory the change fails with code 12.
  bool keep_readers(const std::string& name) {
    bool needed = false;
    for (const Slot& slot : slots_) needed |= slot.real != nullptr && slot.model.in_place && slot.model.name == name;
    if (!needed) return true;
    if (!m_.memory) {
      m_.error_code = 12;
      return false;
    }
    for (Slot& slot : slots_) {
      ModelStream& r = slot.model;
      if (slot.real == nullptr || !r.in_place || r.name != name) continue;
      r.in_place = false;
      r.private_copy = true;
      r.capacity = r.content.size();
    }
    return true;
  }

  bool model_open(const std::string& path, const std::string& mode, ModelStream* out) {
    if (path.size() > 240) {
      m_.error_code = 22;
      return false;
    }
    if (!m_.memory) {
      m_.error_code = 12;
      return false;
    }
    ModelStream s;
    s.name = path;
    if (path == "__bnfs_stdin" || path == "__bnfs_stdout" || path == "__bnfs_stderr") {
      s.kind = path == "__bnfs_stdin" ? FileKind::Stdin : path == "__bnfs_stdout" ? FileKind::Stdout : FileKind::Stderr;
      s.readable = s.kind == FileKind::Stdin;
      s.writable = !s.readable;
      *out = s;
      return true;
    }
    auto has = [&](char c) { return mode.find(c) != std::string::npos; };
    s.readable = has('r') || has('+') || has('a');
    s.writable = has('w') || has('a') || has('+');
    s.append = has('a');
    auto it = m_.files.find(path);
    if (m_.lookup && it != m_.files.end()) {
      s.dirty = has('w');  // emptied: stored empty at the first flush or close
      if (!has('w') && !it->second.empty()) {
        s.content = it->second;
        if (s.writable) {
          grow(s, s.content.size());
        } else {
          s.in_place = true;
        }
      }
    } else if (!s.writable) {
      m_.error_code = 2;
      return false;
    }
    if (s.append) s.position = s.content.size();
    *out = s;
    return true;
  }

  int model_getc(ModelStream& s) {
    if (!s.readable) return -1;
    // A pushed-back byte comes before any data and is returned without moving position or touching
    // eof.
    if (s.pushback != -1) {
      int c = s.pushback;
      s.pushback = -1;
      return c;
    }
    if (s.kind == FileKind::Stdin) {
      if (s.line_position >= s.line.size()) {
        // Pending output goes out before input is requested, even if no input is left, so a prompt
        // without a newline appears first.
        m_.console.flush();
        if (m_.input.empty()) {
          s.eof = true;
          return -1;
        }
        std::string line = m_.input.front();
        m_.input.pop_front();
        line = line.substr(0, line.find('\0')).substr(0, 509);
        s.line = line + "\n";
        s.line_position = 0;
      }
      return static_cast<uint8_t>(s.line[s.line_position++]);
    }
    // Position may lie beyond the end after a seek, hence >= rather than ==.
    if (s.position >= s.content.size()) {
      s.eof = true;
      return -1;
    }
    return static_cast<uint8_t>(s.content[s.position++]);
  }

  size_t model_fwrite(ModelStream& s, const std::string& bytes, size_t size, size_t count) {
    if (size == 0 || count == 0 || !s.writable) return 0;
    // The move to the end comes before the overflow and growth checks, so an append that then
    // fails has still changed position.
    if (s.append && s.kind == FileKind::Regular) s.position = s.content.size();
    size_t n = 0;
    if (__builtin_mul_overflow(size, count, &n)) {
      m_.error_code = 22;
      s.error = true;
      return 0;
    }
    if (s.kind != FileKind::Regular) {
      m_.console.write(bytes.substr(0, n));
      s.position += n;
      return count;
    }
    uint64_t end = s.position + n;
    if (!grow(s, end)) {
      m_.error_code = 12;
      s.error = true;
      return 0;
    }
    // A write past the end fills the gap with zeros: with size 4 and position 10, writing 2 bytes
    // zeroes bytes 4..9 and leaves size 12.
    if (s.position > s.content.size()) s.content.resize(s.position, '\0');
    if (end > s.content.size()) s.content.resize(end, '\0');
    s.content.replace(s.position, n, bytes, 0, n);
    s.position = end;
    s.dirty = true;
    s.eof = false;
    return count;
  }

  int model_fseek(ModelStream& s, long offset, int whence) {
    // 128 bits hold position plus LONG_MAX or LONG_MIN without overflow, so the range test below
    // sees the true target.
    __int128 base = whence == 0 ? 0 : whence == 1 ? s.position : s.content.size();
    __int128 target = base + offset;
    if (s.kind != FileKind::Regular || whence < 0 || whence > 2 || target < 0 || target > LONG_MAX) {
      m_.error_code = 22;
      s.error = true;
      return -1;
    }
    s.position = static_cast<uint64_t>(target);
    // Seeking to or past the end sets eof at once, without a read. A refused seek returned earlier
    // and leaves position, eof and pushback alone.
    s.eof = s.position >= s.content.size();
    s.pushback = -1;
    return 0;
  }

  void close_slot(int i) {
    Slot& slot = slots_[i];
    if (slot.real == nullptr) return;
    int expect = write_back(slot.model) ? 0 : -1;
    CHECK(bnfs_fclose(slot.real) == expect);
    slot.real = nullptr;
  }

  void open_slot(int i, const std::string& path, const std::string& mode, bool reopen) {
    Slot& slot = slots_[i];
    ModelStream s;
    BNFSFile* f;
    if (reopen) {
      BNFSFile* old = slot.real;
      if (old != nullptr) write_back(slot.model);
      f = bnfs_freopen(path.c_str(), mode.c_str(), old);
    } else {
      close_slot(i);
      f = bnfs_fopen(path.c_str(), mode.c_str());
    }
    slot.real = nullptr;
    bool ok = model_open(path, mode, &s);
    CHECK((f != nullptr) == ok);
    if (ok) {
      slot.real = f;
      slot.model = s;
    }
  }

  // May return fewer than n bytes when the input runs out; the fwrite step pads the rest.
  std::string take_bytes(size_t n) {
    std::string s;
    for (size_t i = 0; i < n && in_.n > 0; i++) s.push_back(static_cast<char>(in_.byte()));
    return s;
  }

  long pick_offset() {
    static const long kExtremes[] = {LONG_MAX, LONG_MIN, LONG_MAX - 1, 1L << 62, -(1L << 62), -1, 0};
    uint8_t b = in_.byte();
    if (b < 7) return kExtremes[b];
    // Gives -2048..2047: b = 0x23 followed by 0xFF is -1 * 16 + 3 = -13.
    return static_cast<int8_t>(in_.byte()) * 16L + (b & 15);
  }

  void step(uint8_t op) {
    int i = (op >> 5) & (kStreams - 1);
    Slot& slot = slots_[i];
    ModelStream& s = slot.model;
    BNFSFile* f = slot.real;
    if (trace_) std::fprintf(stderr, "op %d slot %d errno %d model %d\n", op % 20, i, bn_errno, m_.error_code);
    switch (op % 20) {
      case 0:
      case 1: {
        std::string path = names_[in_.byte() % names_.size()];
        std::string mode = kModes[in_.byte() % kModeCount];
        open_slot(i, path, mode, op % 20 == 1);
        break;
      }
      case 2:
        close_slot(i);
        break;
      case 3:
      case 4: {
        if (f == nullptr) break;
        size_t size = 1 + in_.byte() % 3;
        size_t count = in_.byte() % 40;
        std::string bytes = take_bytes(size * count);
        bytes.resize(size * count, 'x');
        CHECK(bnfs_fwrite(bytes.data(), size, count, f) == model_fwrite(s, bytes, size, count));
        break;
      }
      case 5: {
        if (f == nullptr) break;
        static const char dummy = 0;  // never read: the request overflows first
        size_t size = SIZE_MAX / 2 + 1 + in_.byte();
        CHECK(bnfs_fwrite(&dummy, size, 2, f) == model_fwrite(s, std::string(), size, 2));
        break;
      }
      case 6: {
        if (f == nullptr) break;
        size_t size = 1 + in_.byte() % 4;
        size_t count = in_.byte() % 50;
        bool overflow = (in_.byte() & 7) == 0;
        if (overflow) {
          size = SIZE_MAX / 2 + 1;
          count = 2 + count % 8;
        }
        std::vector<uint8_t> got(overflow ? 8 : size * count + 1, 0xA5);
        size_t result = bnfs_fread(got.data(), size, count, f);
        size_t expect = 0;
        std::vector<uint8_t> want(got.size(), 0xA5);
        if (size != 0 && count != 0 && s.readable) {
          if (overflow) {
            m_.error_code = 22;
            s.error = true;
          } else {
            size_t k = 0;
            for (; k < size * count; k++) {
              int c = model_getc(s);
              if (c < 0) break;
              want[k] = static_cast<uint8_t>(c);
            }
            expect = k == size * count ? count : k / size;
          }
        }
        CHECK(result == expect);
        CHECK(got == want);
        break;
      }
      case 7:
        if (f != nullptr) CHECK(bnfs_getc(f) == model_getc(s));
        break;
      case 8: {
        if (f == nullptr) break;
        uint8_t b = in_.byte();
        int c = b == 0 ? -1 : b == 1 ? 0x1234 : b;
        int expect = -1;
        if (c != -1) {
          s.pushback = c & 0xFF;
          s.eof = false;
          expect = s.pushback;
        }
        CHECK(bnfs_ungetc(c, f) == expect);
        break;
      }
      case 9: {
        if (f == nullptr) break;
        long offset = pick_offset();
        int whence = in_.byte() % 4;
        CHECK(bnfs_fseek(f, offset, whence) == model_fseek(s, offset, whence));
        break;
      }
      case 10:
        if (f != nullptr) CHECK(bnfs_ftell(f) == static_cast<long>(s.position));
        break;
      case 11:
        if (f != nullptr) CHECK(bnfs_fflush(f) == (write_back(s) ? 0 : -1));
        break;
      case 12:
        if (f != nullptr) {
          bnfs_clearerr(f);
          s.error = s.eof = false;  // the pushed-back byte stays
        }
        break;
      case 13: {
        std::string name = names_[in_.byte() % names_.size()];
        int expect = 0;
        if (!keep_readers(name)) {
          expect = -1;
        } else if (!m_.remove || m_.files.erase(name) == 0) {
          m_.error_code = 5;
          expect = -1;
        }
        CHECK(bnfs_remove(name.c_str()) == expect);
        break;
      }
      case 14: {
        std::string from = names_[in_.byte() % names_.size()];
        std::string to = names_[in_.byte() % names_.size()];
        int expect = 0;
        auto it = m_.files.find(from);
        if (!m_.lookup || it == m_.files.end()) {
          m_.error_code = 2;
          expect = -1;
        } else if (from != to) {
          std::string content = it->second;
          if (!keep_readers(from) || !keep_readers(to)) {
            expect = -1;
          } else if (!store_file(to, content)) {
            m_.error_code = 5;
            expect = -1;
          } else if (!m_.remove) {
            m_.error_code = 5;
            expect = -1;
          } else {
            m_.files.erase(from);
          }
        }
        CHECK(bnfs_rename(from.c_str(), to.c_str()) == expect);
        break;
      }
      case 15: {
        std::string name = names_[in_.byte() % names_.size()];
        uint8_t* data = nullptr;
        size_t size = 0;
        bool ok = bnfs_read_entire_file(name.c_str(), &data, &size);
        auto it = m_.files.find(name);
        bool expect = m_.lookup && it != m_.files.end() && m_.memory;
        CHECK(ok == expect);
        if (ok) {
          CHECK(std::string(reinterpret_cast<char*>(data), size) == it->second);
          bn_free(data);
        }
        break;
      }
      case 16: {
        std::string name = names_[in_.byte() % names_.size()];
        std::string bytes = take_bytes(in_.byte() % 64);
        const bool expect = keep_readers(name) && store_file(name, bytes);
        CHECK(bnfs_write_entire_file(name.c_str(), bytes.data(), bytes.size()) == expect);
        break;
      }
      case 17: {
        // Offer or withdraw a host service.
        uint8_t b = in_.byte();
        bool on = (b & 4) != 0;
        switch (b & 3) {
          case 0: host().set_slot_enabled(Service::Lookup, on), m_.lookup = on; break;
          case 1: host().set_slot_enabled(Service::Store, on), m_.store = on; break;
          case 2: host().set_slot_enabled(Service::Remove, on), m_.remove = on; break;
          case 3:
            host().set_slot_enabled(Service::Allocate, on);
            host().set_slot_enabled(Service::Reallocate, on);
            m_.memory = on;
            break;
        }
        break;
      }
      case 18: {
        std::string line = take_bytes(in_.byte());
        host().push_input_line(line);
        m_.input.push_back(line);
        break;
      }
      case 19:
        bn_lua_flush_output();
        m_.console.flush();
        break;
    }
  }

  void compare() {
    CHECK(bn_errno == m_.error_code);
    std::vector<std::string> stored = host().file_names();
    CHECK(stored.size() == m_.files.size());
    for (const auto& kv : m_.files) {
      auto bytes = host().file(kv.first);
      CHECK(bytes.has_value());
      CHECK(std::string(bytes->begin(), bytes->end()) == kv.second);
    }
    CHECK(host().console_lines() == m_.console.lines);
    CHECK(std::string(gLuaOutputLine, gLuaOutputLineLength) == m_.console.pending);
    for (const Slot& slot : slots_) {
      if (slot.real == nullptr) continue;
      const BNFSFile* f = slot.real;
      const ModelStream& s = slot.model;
      CHECK(f->kind == s.kind);
      CHECK(f->position == s.position);
      CHECK(f->pushback == s.pushback);
      CHECK(f->readable == s.readable && f->writable == s.writable && f->append == s.append);
      CHECK(f->dirty == s.dirty && f->eof == s.eof && f->error == s.error);
      if (s.kind != FileKind::Regular) continue;
      CHECK(f->size == s.content.size());
      CHECK(f->capacity == s.capacity);
      CHECK(s.content.empty() || std::string(reinterpret_cast<const char*>(f->data), f->size) == s.content);
      CHECK(!f->writable || f->size == 0 || f->data == f->buffer);
      CHECK(f->writable || (f->buffer != nullptr) == s.private_copy);
    }
  }

  static SimHost& host() { return SimHost::instance(); }

  Input in_;
  // Setting this environment variable prints each operation, with both error codes, before it
  // runs, so the last line printed names the failing step.
  bool trace_ = std::getenv("BNFS_FUZZ_TRACE") != nullptr;
  std::vector<std::string> names_;
  Model m_;
  Slot slots_[kStreams];
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SimHost& host = SimHost::instance();
  host.reset();
  host.install();
  host.set_budget(256u << 20);
  // The console line and bn_errno are globals that outlive a run; they must start out equal to a
  // fresh Model or the first compare would fail.
  gLuaOutputLineLength = 0;
  bn_errno = 0;
  // Taken before the driver opens anything and compared after it has closed its slots, so a leak
  // anywhere in the sequence fails the run.
  uint64_t live = host.stats().live_bytes;
  Driver(Input{data, size}).run();
  CHECK(host.stats().live_bytes == live);
  host.uninstall();
  return 0;
}
