// The bnfs file layer against the simulated host's file store.
#include <limits.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "crt/alloc.h"
#include "runtime/bnfs.h"
#include "runtime/bnfs_file.h"
#include "runtime/console.h"
#include "tests/support/test_support.h"

namespace {

using bnhost::Service;

// The string's own length sets the size, so no closing zero is stored and embedded zero bytes
// survive: "abc" makes a 3-byte file.
std::vector<uint8_t> bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// Each test runs against a host whose live byte count is noted in SetUp and compared in TearDown.
// A test must therefore close every stream and free every block it obtained, on failure paths too,
// or the fixture reports it even when the test's own expectations hold.
class BnfsTest : public bntest::HostTest {
 protected:
  // bn_errno and the pending console line length are globals that outlive a test, so both are
  // reset here. The baseline is read last, after the base class has set up its host, so that
  // whatever the host already holds is not counted as a leak.
  void SetUp() override {
    HostTest::SetUp();
    bn_errno = 0;
    gLuaOutputLineLength = 0;
    baseline_ = host().stats().live_bytes;
  }
  // The byte count is compared before the base class tears down, while the host can still be asked
  // for its statistics.
  void TearDown() override {
    EXPECT_EQ(host().stats().live_bytes, baseline_) << "a stream or buffer was not released";
    gLuaOutputLineLength = 0;
    HostTest::TearDown();
  }
  // Reads the host's store directly rather than through bnfs, so it works while file services are
  // disabled and does not disturb the call counts. A missing file gives a marker text, which keeps
  // it distinct from an existing empty file, which gives "".
  std::string stored(const std::string& name) {
    auto f = host().file(name);
    return f ? std::string(f->begin(), f->end()) : std::string("<missing>");
  }
  // Reads from the current position until getc returns a negative value, so a pushed-back byte
  // comes out first and a readable regular file ends with its eof flag set.
  static std::string read_all(BNFSFile* f) {
    std::string s;
    for (int c = bnfs_getc(f); c >= 0; c = bnfs_getc(f)) s.push_back(static_cast<char>(c));
    return s;
  }
  uint64_t baseline_ = 0;
};

TEST_F(BnfsTest, ModeCharactersSetTheFlags) {
  struct Case {
    const char* mode;
    bool readable, writable, append;
    bool opens_missing;
  };
  const Case cases[] = {
      {"r", true, false, false, false},   {"rb", true, false, false, false},
      {"w", false, true, false, true},    {"wb", false, true, false, true},
      {"a", true, true, true, true},      {"r+", true, true, false, true},
      {"w+", true, true, false, true},    {"a+b", true, true, true, true},
      {"x", false, false, false, false},  {"", false, false, false, false},
      {"bt", false, false, false, false},
  };
  for (const Case& c : cases) {
    host().put_file("f", bytes("hello"));
    BNFSFile* f = bnfs_fopen("f", c.mode);
    ASSERT_NE(f, nullptr) << c.mode;
    EXPECT_EQ(f->kind, FileKind::Regular);
    EXPECT_EQ(f->readable, c.readable) << c.mode;
    EXPECT_EQ(f->writable, c.writable) << c.mode;
    EXPECT_EQ(f->append, c.append) << c.mode;
    EXPECT_EQ(f->pushback, -1);
    EXPECT_STREQ(f->name, "f");
    bool truncates = std::string(c.mode).find('w') != std::string::npos;
    EXPECT_EQ(f->size, truncates ? 0u : 5u) << c.mode;
    EXPECT_EQ(f->position, c.append ? 5u : 0u) << c.mode;
    EXPECT_EQ(bnfs_fclose(f), 0);
    // "w" empties the file as C's fopen does; other unwritten streams store nothing.
    EXPECT_EQ(stored("f"), truncates ? "" : "hello") << c.mode;

    bn_errno = 0;
    BNFSFile* m = bnfs_fopen("missing", c.mode);
    EXPECT_EQ(m != nullptr, c.opens_missing) << c.mode;
    EXPECT_EQ(bn_errno, c.opens_missing ? 0 : 2) << c.mode;
    if (m != nullptr) {
      EXPECT_EQ(m->size, 0u);
      EXPECT_EQ(bnfs_fclose(m), 0);
    }
    EXPECT_FALSE(host().has_file("missing")) << c.mode;
  }
}

// A read-only stream points at the host's own bytes, while a writable one works on a private copy.
// Both are open at once here, and the copy must leave the first stream's data usable.
TEST_F(BnfsTest, ReadOnlyOpenReadsInPlaceAndWritableOpenCopies) {
  host().put_file("f", bytes("abc"));
  BNFSFile* r = bnfs_fopen("f", "rb");
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->buffer, nullptr);
  EXPECT_EQ(r->capacity, 0u);
  EXPECT_EQ(host().stats().live_bytes, baseline_ + sizeof(BNFSFile)) << "only the stream record is taken";
  EXPECT_EQ(read_all(r), "abc");
  EXPECT_EQ(bnfs_feof(r), 1);

  BNFSFile* w = bnfs_fopen("f", "r+");
  ASSERT_NE(w, nullptr);
  EXPECT_NE(w->buffer, nullptr);
  EXPECT_EQ(w->data, w->buffer);
  // The copy takes the larger of the content size and 256, so 3 bytes get 256 and small writes
  // need no immediate growth. A 300-byte file gets exactly 300 in BufferGrowsByDoublingFrom256.
  EXPECT_EQ(w->capacity, 256u);
  EXPECT_EQ(read_all(w), "abc");
  EXPECT_EQ(bnfs_fclose(w), 0);
  EXPECT_EQ(bnfs_fclose(r), 0);
}

// C truncates an existing file at a "w" open; here the empty content reaches the store at the
// first flush or close, whether or not anything was written.
TEST_F(BnfsTest, WriteModeEmptiesAnExistingFile) {
  struct Case {
    const char* mode;
    bool flush_first;
  };
  const Case cases[] = {{"w", false}, {"wb", false}, {"w+", false}, {"w", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    host().put_file("f", bytes("old content"));
    BNFSFile* f = bnfs_fopen("f", c.mode);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(stored("f"), "old content") << "nothing reaches the host at open";
    if (c.flush_first) {
      EXPECT_EQ(bnfs_fflush(f), 0);
      EXPECT_EQ(stored("f"), "");
    }
    EXPECT_EQ(bnfs_fclose(f), 0);
    EXPECT_EQ(stored("f"), "");
  }
  // A failed store keeps the old file, and close tries again.
  host().put_file("f", bytes("old content"));
  BNFSFile* f = bnfs_fopen("f", "w");
  ASSERT_NE(f, nullptr);
  host().fail_call(Service::Store, 1);
  EXPECT_EQ(bnfs_fflush(f), -1);
  EXPECT_EQ(stored("f"), "old content");
  EXPECT_EQ(bnfs_fclose(f), 0);
  EXPECT_EQ(stored("f"), "");
  // A missing file opened with "w" and never written is still never stored.
  f = bnfs_fopen("new", "w");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(bnfs_fclose(f), 0);
  EXPECT_FALSE(host().has_file("new"));
}

TEST_F(BnfsTest, WriteModeReplacesWithWhatWasWritten) {
  host().put_file("f", bytes("old content"));
  BNFSFile* f = bnfs_fopen("f", "wb");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(bnfs_fwrite("x", 1, 1, f), 1u);
  EXPECT_EQ(stored("f"), "old content") << "nothing reaches the host before a flush or close";
  EXPECT_EQ(bnfs_fclose(f), 0);
  EXPECT_EQ(stored("f"), "x");
}

TEST_F(BnfsTest, NewFileReachesTheHostOnFlush) {
  BNFSFile* f = bnfs_fopen("new", "w");
  ASSERT_NE(f, nullptr);
  EXPECT_FALSE(host().has_file("new"));
  EXPECT_EQ(bnfs_fwrite("hello", 1, 5, f), 5u);
  EXPECT_FALSE(host().has_file("new"));
  EXPECT_EQ(bnfs_fflush(f), 0);
  EXPECT_EQ(stored("new"), "hello");
  EXPECT_EQ(f->dirty, 0);
  // Counted after the first flush, so the second flush and the close must each find the stream
  // clean and leave the number as it is.
  uint64_t stores = host().calls(Service::Store);
  EXPECT_EQ(bnfs_fflush(f), 0);
  EXPECT_EQ(bnfs_fclose(f), 0);
  EXPECT_EQ(host().calls(Service::Store), stores) << "a clean stream is not stored again";
}

// Reads and writes share one position, and no seek is needed between them: after two bytes are
// written at 0, the next read returns index 2, 'c'. The bytes behind the write stay, so the size
// remains 6.
TEST_F(BnfsTest, ReadPlusOverwritesInPlace) {
  host().put_file("f", bytes("abcdef"));
  BNFSFile* f = bnfs_fopen("f", "r+");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(bnfs_fwrite("XY", 1, 2, f), 2u);
  EXPECT_EQ(bnfs_ftell(f), 2);
  EXPECT_EQ(bnfs_getc(f), 'c');
  EXPECT_EQ(bnfs_fclose(f), 0);
  EXPECT_EQ(stored("f"), "XYcdef");
}

// In append mode the position serves reads only. Each write first moves to the end and leaves the
// position there: after the seek to 1 and the read of 'b' the position is 2, yet 'f' lands at
// index 5 and ftell gives 6.
TEST_F(BnfsTest, AppendWritesAtTheEndWhateverTheSeek) {
  host().put_file("f", bytes("abc"));
  BNFSFile* f = bnfs_fopen("f", "a");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(bnfs_ftell(f), 3);
  EXPECT_EQ(bnfs_getc(f), -1) << "reading starts at the end";
  EXPECT_EQ(bnfs_fseek(f, 0, 0), 0);
  EXPECT_EQ(bnfs_fwrite("de", 1, 2, f), 2u);
  EXPECT_EQ(bnfs_fseek(f, 1, 0), 0);
  EXPECT_EQ(bnfs_getc(f), 'b');
  EXPECT_EQ(bnfs_fwrite("f", 1, 1, f), 1u);
  EXPECT_EQ(bnfs_ftell(f), 6);
  EXPECT_EQ(bnfs_fclose(f), 0);
  EXPECT_EQ(stored("f"), "abcdef");
}

// The seek goes to 3 + 10 = 13, past the end. The write then puts 'z' at index 13, makes the size
// 14 and has to clear indexes 3 to 12, since the buffer beyond the old size may hold leftover
// bytes.
TEST_F(BnfsTest, WriteBeyondTheEndFillsTheGapWithZeros) {
  host().put_file("f", bytes("abc"));
  BNFSFile* f = bnfs_fopen("f", "r+");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(bnfs_fseek(f, 10, 2), 0);
  EXPECT_EQ(bnfs_feof(f), 1);
  EXPECT_EQ(f->size, 3u) << "a seek alone does not grow the file";
  EXPECT_EQ(bnfs_fwrite("z", 1, 1, f), 1u);
  EXPECT_EQ(bnfs_feof(f), 0) << "a write clears eof";
  EXPECT_EQ(f->size, 14u);
  EXPECT_EQ(bnfs_fclose(f), 0);
  EXPECT_EQ(stored("f"), std::string("abc") + std::string(10, '\0') + "z");
}

// Checks the seek arithmetic for whence 0 (start), 1 (current position) and 2 (end) on a 10-byte
// file. A failed seek must leave the position as it was, set the error flag and give code 22; a
// successful one sets eof exactly when the target is at or past the size.
TEST_F(BnfsTest, SeekTargetsAndFailures) {
  host().put_file("f", bytes("0123456789"));
  struct Case {
    long start;  // position before the seek
    long offset;
    int whence;
    int result;
    long position;  // after the seek (unchanged on failure)
    int eof;
  };
  // Examples: start 4, offset -4, whence 1 gives 0, the lowest target allowed, while start 3 with
  // the same offset would give -1 and fails. LONG_MAX from the start is accepted because ftell can
  // still report it, but from position 5 or from the end at 10 the sum no longer fits a long.
  const Case cases[] = {
      {0, 4, 0, 0, 4, 0},
      {4, 3, 1, 0, 7, 0},
      {4, -4, 1, 0, 0, 0},
      {0, -1, 2, 0, 9, 0},
      {0, 0, 2, 0, 10, 1},  // exactly the size: eof before any read
      {0, 5, 2, 0, 15, 1},
      {0, -1, 0, -1, 0, 0},
      {3, -4, 1, -1, 3, 0},
      {0, -11, 2, -1, 0, 0},
      {0, 1, 3, -1, 0, 0},
      {0, 1, -1, -1, 0, 0},
      {5, LONG_MAX, 1, -1, 5, 0},  // overflows the position
      {0, LONG_MAX, 2, -1, 0, 0},  // ftell could not give it back
      {0, LONG_MAX, 0, 0, LONG_MAX, 1},
      {0, LONG_MIN, 1, -1, 0, 0},
  };
  for (const Case& c : cases) {
    BNFSFile* f = bnfs_fopen("f", "rb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(bnfs_fseek(f, c.start, 0), 0);
    // The preparing seek may itself touch the flag, so it is cleared by hand; what is checked
    // below then stems from the seek under test.
    f->eof = 0;
    bn_errno = 0;
    std::string label = std::to_string(c.start) + " " + std::to_string(c.offset) + " " + std::to_string(c.whence);
    EXPECT_EQ(bnfs_fseek(f, c.offset, c.whence), c.result) << label;
    EXPECT_EQ(bnfs_ftell(f), c.position) << label;
    EXPECT_EQ(bnfs_feof(f), c.eof) << label;
    EXPECT_EQ(bnfs_ferror(f), c.result == 0 ? 0 : 1) << label;
    EXPECT_EQ(bn_errno, c.result == 0 ? 0 : 22) << label;
    bnfs_fclose(f);
  }
  bn_errno = 0;
  EXPECT_EQ(bnfs_fseek(nullptr, 0, 0), -1);
  EXPECT_EQ(bn_errno, 22);
  bn_errno = 0;
  EXPECT_EQ(bnfs_ftell(nullptr), -1);
  EXPECT_EQ(bn_errno, 22);
}

// A stream has one pushback slot, kept apart from the file content. A second push overwrites the
// first, a seek empties the slot and clearerr leaves it alone. A push also clears eof, because
// there is a byte to read again.
TEST_F(BnfsTest, UngetcPushesOneByte) {
  host().put_file("f", bytes("ab"));
  BNFSFile* f = bnfs_fopen("f", "r");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(bnfs_getc(f), 'a');
  EXPECT_EQ(bnfs_ungetc('Q', f), 'Q');
  // 0x152 & 0xFF = 0x52: the return value is the stored byte, not the argument. Only a negative
  // argument such as -1 is refused.
  EXPECT_EQ(bnfs_ungetc(0x152, f), 0x52) << "the low byte replaces the first push";
  EXPECT_EQ(bnfs_getc(f), 0x52);
  EXPECT_EQ(bnfs_getc(f), 'b');
  EXPECT_EQ(bnfs_getc(f), -1);
  EXPECT_EQ(bnfs_feof(f), 1);
  EXPECT_EQ(bnfs_ungetc('z', f), 'z');
  EXPECT_EQ(bnfs_feof(f), 0);
  EXPECT_EQ(bnfs_getc(f), 'z');
  EXPECT_EQ(bnfs_ungetc(-1, f), -1);
  EXPECT_EQ(bnfs_ungetc('a', nullptr), -1);

  EXPECT_EQ(bnfs_ungetc('x', f), 'x');
  EXPECT_EQ(bnfs_fseek(f, 0, 0), 0);
  EXPECT_EQ(bnfs_getc(f), 'a') << "a seek drops the pushed byte";
  EXPECT_EQ(bnfs_ungetc('x', f), 'x');
  bnfs_clearerr(f);
  EXPECT_EQ(bnfs_getc(f), 'x') << "clearerr keeps the pushed byte";
  EXPECT_EQ(bnfs_getc(f), 'b');
  EXPECT_EQ(bnfs_getc(f), -1);
  // As Lua reads a number at the end of a file: the byte after it pushed back, then the flags
  // cleared; the byte must still come next.
  EXPECT_EQ(bnfs_ungetc('y', f), 'y');
  bnfs_clearerr(f);
  EXPECT_EQ(bnfs_feof(f), 0);
  EXPECT_EQ(bnfs_getc(f), 'y');
  EXPECT_EQ(bnfs_getc(f), -1);
  bnfs_fclose(f);

  BNFSFile* w = bnfs_fopen("f", "w");  // not readable: the push is kept, reads still refused
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(bnfs_ungetc('k', w), 'k');
  EXPECT_EQ(bnfs_getc(w), -1);
  // A read refused because the stream is not readable is not an end of file, so eof stays 0
  // although getc returned -1.
  EXPECT_EQ(bnfs_feof(w), 0);
  bnfs_fclose(w);
}

// The return value counts complete elements, but the copy goes on to the last available byte. Six
// bytes are asked for and five exist, so 5 / 2 = 2 elements are reported, the fifth byte is in the
// output and the position has passed it.
TEST_F(BnfsTest, FreadCountsWholeElements) {
  host().put_file("f", bytes("abcde"));
  BNFSFile* f = bnfs_fopen("f", "rb");
  ASSERT_NE(f, nullptr);
  char out[8] = {};
  EXPECT_EQ(bnfs_fread(out, 2, 3, f), 2u);
  EXPECT_EQ(std::string(out, 5), "abcde") << "the part of the last element stays";
  EXPECT_EQ(bnfs_feof(f), 1);
  EXPECT_EQ(bnfs_fread(out, 1, 1, f), 0u);
  // A null target, a zero size, a zero count and a null stream each give 0 elements, with no
  // division by a zero size on the way.
  EXPECT_EQ(bnfs_fread(nullptr, 1, 1, f), 0u);
  EXPECT_EQ(bnfs_fread(out, 0, 1, f), 0u);
  EXPECT_EQ(bnfs_fread(out, 1, 0, f), 0u);
  EXPECT_EQ(bnfs_fread(out, 1, 1, nullptr), 0u);
  bnfs_fclose(f);
}

// The block copy of fread on a file must hand out what byte-by-byte getc would.
TEST_F(BnfsTest, FreadMatchesGetcByteForByte) {
  std::string content = "0123456789abcdefghij";
  host().put_file("f", bytes(content));
  struct Case {
    long position;
    int pushback;
    size_t size, count;
  };
  // {18, 'P', 2, 2} asks for 4 bytes and gets 'P', 'i', 'j': one whole element, with the third
  // byte still copied. {0, -1, 1, 20} ends exactly at the content and {0, -1, 1, 25} runs past it,
  // which separates the two eof outcomes. {25, -1, 1, 1} starts beyond the end.
  const Case cases[] = {
      {0, -1, 1, 20}, {0, -1, 1, 25}, {5, -1, 4, 3},  {5, -1, 4, 5}, {18, 'P', 2, 2},
      {20, 'P', 1, 1}, {20, 'P', 1, 3}, {25, -1, 1, 1}, {0, 'P', 7, 3}, {3, 'P', 3, 6},
  };
  for (const Case& c : cases) {
    std::string label = std::to_string(c.position) + "/" + std::to_string(c.size) + "x" + std::to_string(c.count);
    BNFSFile* a = bnfs_fopen("f", "r");
    BNFSFile* b = bnfs_fopen("f", "r");
    ASSERT_TRUE(a && b);
    bnfs_fseek(a, c.position, 0);
    bnfs_fseek(b, c.position, 0);
    // The seeks to 20 and 25 set eof at once. Clearing it on both streams makes the flag compared
    // at the end a result of the reads.
    a->eof = b->eof = 0;
    if (c.pushback >= 0) {
      bnfs_ungetc(c.pushback, a);
      bnfs_ungetc(c.pushback, b);
    }
    // Both buffers start with the same filler, so comparing them whole also shows that fread
    // leaves the bytes after the last one read untouched.
    std::vector<uint8_t> fast(c.size * c.count, 0xEE), slow(c.size * c.count, 0xEE);
    size_t got = bnfs_fread(fast.data(), c.size, c.count, a);
    size_t bytes_read = 0;
    for (; bytes_read < slow.size(); bytes_read++) {
      int ch = bnfs_getc(b);
      if (ch < 0) break;
      slow[bytes_read] = static_cast<uint8_t>(ch);
    }
    EXPECT_EQ(got, bytes_read / c.size) << label;
    EXPECT_EQ(fast, slow) << label;
    EXPECT_EQ(a->position, b->position) << label;
    EXPECT_EQ(a->eof, b->eof) << label;
    // Position, eof and pushback must match as well as the bytes; otherwise a caller mixing fread
    // and getc would continue from different places depending on which one it used last.
    EXPECT_EQ(a->pushback, b->pushback) << label;
    bnfs_fclose(a);
    bnfs_fclose(b);
  }
}

TEST_F(BnfsTest, BufferGrowsByDoublingFrom256) {
  BNFSFile* f = bnfs_fopen("g", "w");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->capacity, 0u);
  EXPECT_EQ(f->buffer, nullptr);
  // Taken after the open so that the stream record is not among the requests counted.
  uint64_t calls = host().stats().allocate_calls;
  std::string expect;
  for (int i = 0; i < 5000; i++) {
    char c = static_cast<char>('a' + i % 26);
    ASSERT_EQ(bnfs_fwrite(&c, 1, 1, f), 1u);
    expect.push_back(c);
    uint64_t cap = f->capacity;
    // The power-of-two check holds because this stream starts from nothing with one-byte writes,
    // so its capacity is 256 doubled some number of times. It is no general rule: a copied file or
    // a large first write may have any capacity.
    EXPECT_TRUE(cap >= f->size && cap >= 256 && (cap & (cap - 1)) == 0) << cap;
  }
  EXPECT_EQ(f->capacity, 8192u);
  // 256, 512, ..., 8192: six requests for 5000 one-byte writes
  EXPECT_EQ(host().stats().allocate_calls - calls, 6u);
  EXPECT_EQ(bnfs_fclose(f), 0);
  EXPECT_EQ(stored("g"), expect);

  host().put_file("h", std::vector<uint8_t>(300, 7));
  f = bnfs_fopen("h", "r+");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->capacity, 300u) << "an open copy is held at its size";
  bnfs_fclose(f);
}

// Content written whole is held without spare room: the first write reserves what it needs
// (one request, no doubling to the next power of two), and later writes double from there.
TEST_F(BnfsTest, FirstWriteReservesItsSize) {
  BNFSFile* f = bnfs_fopen("big", "wb");
  ASSERT_NE(f, nullptr);
  std::vector<uint8_t> content(100000, 5);
  const uint64_t calls = host().stats().allocate_calls;
  ASSERT_EQ(bnfs_fwrite(content.data(), 1, content.size(), f), content.size());
  EXPECT_EQ(f->capacity, 100000u);
  EXPECT_EQ(host().stats().allocate_calls - calls, 1u);
  ASSERT_EQ(bnfs_fwrite(content.data(), 1, 1, f), 1u);
  EXPECT_EQ(f->capacity, 200000u);
  EXPECT_EQ(bnfs_fclose(f), 0);
  EXPECT_EQ(stored("big").size(), 100001u);
}

// A block handed over whole becomes the stream's buffer when the stream holds nothing yet, and
// is written and released as by bnfs_fwrite otherwise; either way the stream then behaves as
// after bnfs_fwrite of those bytes.
TEST_F(BnfsTest, OwnedBlockIsTakenOrCopied) {
  struct Case {
    const char* name;
    const char* mode;
    size_t before;  // bytes written first
    size_t size;
    // Whether the block itself becomes the buffer. That takes an empty stream and a block that is
    // not small: 5000 bytes are adopted and 100 are copied, and a stream already holding 3 bytes
    // copies even 5000.
    bool taken;
  };
  const Case cases[] = {
      {"fresh stream", "wb", 0, 5000, true},
      {"append to a new file", "a", 0, 5000, true},
      {"small block", "wb", 0, 100, false},
      {"stream already written", "wb", 3, 5000, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case must start without the file. Otherwise the append case would open on content left
    // by the case before it and no longer be empty.
    host().remove_file("o");
    BNFSFile* f = bnfs_fopen("o", c.mode);
    ASSERT_NE(f, nullptr);
    std::string expect(c.before, 'x');
    if (c.before > 0) ASSERT_EQ(bnfs_fwrite(expect.data(), 1, c.before, f), c.before);
    const uint64_t live = host().stats().live_bytes;
    // Taken with bn_malloc because the stream may keep the block as its buffer and later grow or
    // release it like one of its own.
    uint8_t* block = static_cast<uint8_t*>(bn_malloc(c.size));
    for (size_t i = 0; i < c.size; i++) block[i] = static_cast<uint8_t>('a' + i % 26);
    // The expected text is copied before the call, since the block no longer belongs to the test
    // after it.
    expect.append(reinterpret_cast<const char*>(block), c.size);
    EXPECT_EQ(bnfs_fwrite_owned(block, c.size, f), c.size);
    EXPECT_EQ(f->buffer == block, c.taken);
    EXPECT_EQ(f->size, expect.size());
    EXPECT_EQ(f->position, expect.size());
    EXPECT_EQ(f->dirty, 1);
    if (c.taken) {
      // An adopted block has no spare room: capacity equals size. Live bytes rise by the block
      // alone, which shows that no second buffer was taken beside it.
      EXPECT_EQ(f->capacity, c.size);
      EXPECT_EQ(host().stats().live_bytes, live + c.size);
    }
    EXPECT_EQ(bnfs_fclose(f), 0);
    EXPECT_EQ(stored("o"), expect);
  }
  // A read-only stream takes nothing and still releases the block.
  host().put_file("r", bytes("abc"));
  BNFSFile* r = bnfs_fopen("r", "rb");
  ASSERT_NE(r, nullptr);
  const uint64_t live = host().stats().live_bytes;
  EXPECT_EQ(bnfs_fwrite_owned(bn_malloc(1000), 1000, r), 0u);
  EXPECT_EQ(host().stats().live_bytes, live);
  EXPECT_EQ(bnfs_fclose(r), 0);
}

// The two output streams have separate records but feed one pending line. "ab\ncd" through out
// emits "ab" and leaves "cd" waiting; "e\n" through err completes it to "cde". Only a line feed
// emits a line here, not fflush.
TEST_F(BnfsTest, ConsoleOutputStreamsShareTheLineBuffer) {
  BNFSFile* out = bnfs_fopen("__bnfs_stdout", "r");  // the mode is not looked at
  BNFSFile* err = bnfs_fopen("__bnfs_stderr", "");
  ASSERT_TRUE(out && err);
  EXPECT_EQ(out->kind, FileKind::Stdout);
  EXPECT_EQ(err->kind, FileKind::Stderr);
  EXPECT_EQ(out->readable, 0);
  EXPECT_EQ(out->writable, 1);
  EXPECT_EQ(bnfs_getc(out), -1);
  EXPECT_EQ(bnfs_feof(out), 0);
  EXPECT_EQ(bnfs_fwrite("ab\ncd", 1, 5, out), 5u);
  EXPECT_EQ(host().console_lines(), std::vector<std::string>({"ab"}));
  // ftell counts the bytes written to this stream, including the two still pending on the console
  // line.
  EXPECT_EQ(bnfs_ftell(out), 5);
  EXPECT_EQ(bnfs_fflush(out), 0);
  EXPECT_EQ(gLuaOutputLineLength, 2u) << "fflush leaves the console line pending";
  char c = 0;
  EXPECT_EQ(bnfs_fread(&c, 1, 1, out), 0u);
  EXPECT_EQ(bnfs_fwrite("e\n", 1, 2, err), 2u);
  EXPECT_EQ(host().console_lines(), std::vector<std::string>({"ab", "cde"}));
  bn_errno = 0;
  EXPECT_EQ(bnfs_fseek(out, 0, 0), -1);
  EXPECT_EQ(bn_errno, 22);
  EXPECT_EQ(bnfs_ferror(out), 1);
  EXPECT_EQ(bnfs_fflush(out), 0);
  EXPECT_EQ(bnfs_fclose(out), 0);
  EXPECT_EQ(bnfs_fclose(err), 0);
  EXPECT_TRUE(host().file_names().empty()) << "console streams never reach the file store";
}

// Input arrives from the host one line at a time and is handed out byte by byte with a line feed
// added, so "12345678" yields 9 bytes. Reaching the end is not final: a later read asks the host
// again.
TEST_F(BnfsTest, ConsoleInputHandsOutLinesWithALineFeed) {
  host().push_input_line("12345678");
  host().push_input_line("");
  BNFSFile* in = bnfs_fopen("__bnfs_stdin", "w");
  ASSERT_NE(in, nullptr);
  EXPECT_EQ(in->kind, FileKind::Stdin);
  EXPECT_EQ(in->readable, 1);
  EXPECT_EQ(in->writable, 0);
  EXPECT_EQ(bnfs_fwrite("x", 1, 1, in), 0u);

  bn_lua_write("> ", 2);  // a pending prompt is shown before the host is asked
  std::string got;
  for (int i = 0; i < 9; i++) got.push_back(static_cast<char>(bnfs_getc(in)));
  EXPECT_EQ(got, "12345678\n");
  EXPECT_EQ(host().console_lines(), std::vector<std::string>({"> "}));
  EXPECT_EQ(host().prompts(), std::vector<std::string>({""}));
  EXPECT_EQ(bnfs_getc(in), '\n') << "an empty host line is one line feed";
  EXPECT_EQ(bnfs_getc(in), -1);
  EXPECT_EQ(bnfs_feof(in), 1);
  // Unlike the output streams, console input does not count what passes through it; ten bytes were
  // delivered and the position is still 0.
  EXPECT_EQ(bnfs_ftell(in), 0);

  host().push_input_line("ab");
  char buf[4] = {};
  EXPECT_EQ(bnfs_fread(buf, 1, 4, in), 3u) << "after the end of input the host is asked again";
  EXPECT_EQ(std::string(buf, 3), "ab\n");
  // The five requests are the two queued lines, the one that found no more input, the one that
  // gave "ab", and one more because fread wanted a fourth byte after the line feed.
  EXPECT_EQ(host().prompts().size(), 5u);
  host().push_input_line("kept");
  host().set_slot_enabled(Service::ReadLine, false);
  EXPECT_EQ(bnfs_getc(in), -1) << "without console_read_line input ends at once";
  EXPECT_EQ(bnfs_feof(in), 1);
  bnfs_fclose(in);
}

// A reserved name is matched whole and by exact case. Each near miss differs in one way (case, a
// trailing space, a missing last letter, a leading letter) and must end up as an ordinary file
// with nothing on the console.
TEST_F(BnfsTest, ReservedNamesMatchExactly) {
  const char* near_misses[] = {"__BNFS_STDOUT", "__bnfs_stdout ", "__bnfs_stdou", "x__bnfs_stdin"};
  for (const char* name : near_misses) {
    BNFSFile* f = bnfs_fopen(name, "w");
    ASSERT_NE(f, nullptr) << name;
    EXPECT_EQ(f->kind, FileKind::Regular) << name;
    bnfs_fwrite("r", 1, 1, f);
    EXPECT_EQ(bnfs_fclose(f), 0);
    EXPECT_EQ(stored(name), "r") << name;
  }
  EXPECT_TRUE(host().console_lines().empty());
  EXPECT_EQ(gLuaOutputLineLength, 0u);
}

TEST_F(BnfsTest, ConsoleInputFromAHostThatFillsTheWholeBuffer) {
  host().push_input_line(std::string(600, 'q'));  // the host cuts it to the 510 bytes offered
  BNFSFile* in = bnfs_fopen("__bnfs_stdin", "r");
  ASSERT_NE(in, nullptr);
  std::string got = read_all(in);
  // One of the 510 bytes is given up for the line feed, leaving 509 of content. The remainder of
  // the long line is dropped, not delivered as a second line, since read_all goes on until input
  // ends.
  EXPECT_EQ(got, std::string(509, 'q') + "\n");
  bnfs_fclose(in);
}

// A null name, or a null mode on open, is an error with code 22, whereas closing, flushing or
// querying a null stream is a harmless no-op. The image and virtual file calls do nothing and
// report fixed values: bnfs_is_mounted is true even right after bnfs_unmount.
TEST_F(BnfsTest, NullArgumentsAndStubs) {
  bn_errno = 0;
  EXPECT_EQ(bnfs_fopen(nullptr, "r"), nullptr);
  EXPECT_EQ(bn_errno, 22);
  bn_errno = 0;
  EXPECT_EQ(bnfs_fopen("f", nullptr), nullptr);
  EXPECT_EQ(bn_errno, 22);
  EXPECT_EQ(bnfs_fclose(nullptr), 0);
  EXPECT_EQ(bnfs_fflush(nullptr), 0);
  EXPECT_EQ(bnfs_feof(nullptr), 0);
  EXPECT_EQ(bnfs_ferror(nullptr), 0);
  bnfs_clearerr(nullptr);
  EXPECT_EQ(bnfs_getc(nullptr), -1);
  EXPECT_EQ(bnfs_fwrite("x", 1, 1, nullptr), 0u);
  bn_errno = 0;
  EXPECT_EQ(bnfs_remove(nullptr), -1);
  EXPECT_EQ(bn_errno, 22);
  bn_errno = 0;
  EXPECT_EQ(bnfs_rename(nullptr, "b"), -1);
  EXPECT_EQ(bn_errno, 22);
  EXPECT_EQ(bnfs_rename("a", nullptr), -1);

  EXPECT_EQ(bnfs_mount_image(nullptr, 0), 0);
  bnfs_unmount();
  EXPECT_TRUE(bnfs_is_mounted());
  EXPECT_EQ(bnfs_register_virtual_file("v", "x", 1), 0);
  bnfs_clear_virtual_files();
  EXPECT_EQ(bnfs_image_data(), nullptr);
  EXPECT_EQ(bnfs_image_size(), 0u);
  EXPECT_EQ(bnfs_export_image("x"), 0);
  EXPECT_TRUE(host().file_names().empty());
  EXPECT_EQ(bn_stdin, nullptr);
  EXPECT_EQ(bn_stdout, nullptr);
  EXPECT_EQ(bn_stderr, nullptr);
}

// On success the caller owns the block and must give it to bn_free, for an empty file too. On
// failure there is nothing to free: the fixture's byte count shows that no block is left behind,
// including when the allocation itself is refused.
TEST_F(BnfsTest, ReadEntireFile) {
  host().put_file("f", bytes("content"));
  host().put_file("empty", {});
  uint8_t* data = nullptr;
  size_t size = 99;
  ASSERT_TRUE(bnfs_read_entire_file("f", &data, &size));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(data), size), "content");
  bn_free(data);
  ASSERT_TRUE(bnfs_read_entire_file("empty", &data, &size));
  EXPECT_EQ(size, 0u);
  EXPECT_NE(data, nullptr) << "an empty file still gives a block to free";
  bn_free(data);

  bn_errno = 0;
  EXPECT_FALSE(bnfs_read_entire_file("missing", &data, &size));
  EXPECT_FALSE(bnfs_read_entire_file(nullptr, &data, &size));
  EXPECT_FALSE(bnfs_read_entire_file("f", nullptr, &size));
  EXPECT_FALSE(bnfs_read_entire_file("f", &data, nullptr));
  host().fail_call(Service::Allocate, 1);
  EXPECT_FALSE(bnfs_read_entire_file("f", &data, &size));
  EXPECT_EQ(bn_errno, 0) << "whole-file reads leave bn_errno alone";
}

TEST_F(BnfsTest, WriteEntireFile) {
  EXPECT_TRUE(bnfs_write_entire_file("f", "abc", 3));
  EXPECT_EQ(stored("f"), "abc");
  EXPECT_TRUE(bnfs_write_entire_file("e", nullptr, 0));
  // A null pointer is accepted only together with size 0, which stores an empty file. With size 3
  // there would be nothing to read from, so the call is refused before the store.
  EXPECT_EQ(stored("e"), "");
  EXPECT_FALSE(bnfs_write_entire_file(nullptr, "abc", 3));
  EXPECT_FALSE(bnfs_write_entire_file("g", nullptr, 3));
  host().fail_call(Service::Store, 1);
  EXPECT_FALSE(bnfs_write_entire_file("f", "xyz", 3));
  EXPECT_EQ(stored("f"), "abc");
  // More than the host's 32-bit count: refused whole, the bytes are never read.
  static const char dummy = 0;
  // The host's count ends at 4294967295 and 1 << 32 is one more, so cutting the size to 32 bits
  // would give 0 and store an empty file. The single dummy byte suffices because it is not
  // touched.
  EXPECT_FALSE(bnfs_write_entire_file("big", &dummy, size_t{1} << 32));
  EXPECT_FALSE(host().has_file("big"));
}

TEST_F(BnfsTest, RemoveAndRename) {
  host().put_file("a", bytes("A"));
  EXPECT_EQ(bnfs_remove("a"), 0);
  EXPECT_FALSE(host().has_file("a"));
  bn_errno = 0;
  EXPECT_EQ(bnfs_remove("a"), -1);
  // Removing a missing file gives code 5, whereas renaming one gives 2: remove only sees that the
  // host's service failed, while rename looks the source up first.
  EXPECT_EQ(bn_errno, 5);

  host().put_file("a", bytes("A"));
  host().put_file("b", bytes("old"));
  // An existing target is replaced without complaint, so "old" is gone afterwards.
  EXPECT_EQ(bnfs_rename("a", "b"), 0);
  EXPECT_FALSE(host().has_file("a"));
  EXPECT_EQ(stored("b"), "A");
  bn_errno = 0;
  EXPECT_EQ(bnfs_rename("a", "c"), -1);
  EXPECT_EQ(bn_errno, 2);

  // Onto its own name: the file stays where it is.
  EXPECT_EQ(bnfs_rename("b", "b"), 0);
  EXPECT_EQ(stored("b"), "A");
  bn_errno = 0;
  // The lookup has to come before the same-name shortcut, or renaming a missing file to itself
  // would report success.
  EXPECT_EQ(bnfs_rename("gone", "gone"), -1);
  EXPECT_EQ(bn_errno, 2);
}

// Rename is built from three host calls in the order lookup, store, remove. Because the source is
// removed last, a failure at any step leaves its content in place; the worst outcome is a
// duplicate. The number given to fail_call counts from the moment it is set, so 1 means the next
// call to that service.
TEST_F(BnfsTest, RenameFailuresOfEachService) {
  host().put_file("a", bytes("A"));
  bn_errno = 0;
  host().fail_call(Service::Lookup, 1);
  EXPECT_EQ(bnfs_rename("a", "b"), -1);
  EXPECT_EQ(bn_errno, 2);
  bn_errno = 0;
  host().fail_call(Service::Store, 1);
  EXPECT_EQ(bnfs_rename("a", "b"), -1);
  EXPECT_EQ(bn_errno, 5);
  EXPECT_FALSE(host().has_file("b"));
  EXPECT_EQ(stored("a"), "A");
  bn_errno = 0;
  host().fail_call(Service::Remove, 1);
  EXPECT_EQ(bnfs_rename("a", "b"), -1);
  EXPECT_EQ(bn_errno, 5);
  EXPECT_EQ(stored("a"), "A") << "the content exists under both names";
  EXPECT_EQ(stored("b"), "A");
}

TEST_F(BnfsTest, OpenFailuresReleaseEverything) {
  host().put_file("f", bytes("abc"));
  struct Case {
    const char* label;
    Service service;
    // Which call to the service is refused. Opening "r+" allocates the stream record first and the
    // copy buffer second, so 2 hits the copy, and the record already taken must then be released.
    uint64_t nth;
    const char* mode;
    int code;
  };
  const Case cases[] = {
      {"stream record refused", Service::Allocate, 1, "r", 12},
      {"console stream refused", Service::Allocate, 1, "__bnfs_stdout", 12},
      {"copy buffer refused", Service::Allocate, 2, "r+", 12},
      {"lookup fails, read only", Service::Lookup, 1, "r", 2},
  };
  for (const Case& c : cases) {
    // For the console row the mode field carries the reserved file name instead, recognised by its
    // leading "__"; such a stream is then opened with "w".
    bool console = std::string(c.mode).rfind("__", 0) == 0;
    bn_errno = 0;
    host().fail_call(c.service, c.nth);
    BNFSFile* f = console ? bnfs_fopen(c.mode, "w") : bnfs_fopen("f", c.mode);
    EXPECT_EQ(f, nullptr) << c.label;
    EXPECT_EQ(bn_errno, c.code) << c.label;
    EXPECT_EQ(host().stats().live_bytes, baseline_) << c.label;
    // Drops a failure that has not fired yet, so it cannot strike the next case.
    host().clear_failures();
  }
  // A lookup that fails on a writable open starts an empty file, as for a missing one.
  host().fail_call(Service::Lookup, 1);
  BNFSFile* f = bnfs_fopen("f", "r+");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->size, 0u);
  bnfs_fclose(f);
  // The stream started empty although the file exists, but it was never written, so closing it
  // does not overwrite the content.
  EXPECT_EQ(stored("f"), "abc");
}

// The buffer must grow before any stream state changes. When the 256 bytes cannot be extended for
// 300, size, position and the dirty flag keep their values, so the same write can simply be
// repeated.
TEST_F(BnfsTest, FailedGrowthWritesNothing) {
  host().put_file("f", bytes("abc"));
  BNFSFile* f = bnfs_fopen("f", "r+");
  ASSERT_NE(f, nullptr);
  bn_errno = 0;
  host().fail_call(Service::Reallocate, 1);
  std::string big(300, 'b');  // needs more than the first 256 bytes
  EXPECT_EQ(bnfs_fwrite(big.data(), 1, big.size(), f), 0u);
  EXPECT_EQ(bn_errno, 12);
  EXPECT_EQ(bnfs_ferror(f), 1);
  EXPECT_EQ(f->size, 3u);
  EXPECT_EQ(f->position, 0u);
  EXPECT_EQ(f->dirty, 0);
  // The error flag is still set from the failed attempt and does not block the retry. It stays
  // until clearerr.
  EXPECT_EQ(bnfs_fwrite(big.data(), 1, big.size(), f), big.size());
  bnfs_clearerr(f);
  EXPECT_EQ(bnfs_ferror(f), 0);
  EXPECT_EQ(bnfs_fclose(f), 0);
  EXPECT_EQ(stored("f"), big);
}

// The dirty flag is cleared only by a successful store. After a failed flush the bytes remain in
// the buffer, further writes add to them, and a later flush or the close stores everything
// together: "hello", then " world", reach the host as one content.
TEST_F(BnfsTest, FailedWriteBackLosesNoByte) {
  BNFSFile* f = bnfs_fopen("f", "w");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(bnfs_fwrite("hello", 1, 5, f), 5u);
  bn_errno = 0;
  host().fail_call(Service::Store, 1);
  EXPECT_EQ(bnfs_fflush(f), -1);
  EXPECT_EQ(bn_errno, 5);
  EXPECT_EQ(bnfs_ferror(f), 1);
  EXPECT_EQ(f->dirty, 1);
  EXPECT_FALSE(host().has_file("f"));
  ASSERT_EQ(bnfs_fwrite(" world", 1, 6, f), 6u);
  host().set_slot_enabled(Service::Store, false);
  EXPECT_EQ(bnfs_fflush(f), -1) << "an unavailable store fails the same way";
  host().set_slot_enabled(Service::Store, true);
  EXPECT_EQ(bnfs_fflush(f), 0);
  EXPECT_EQ(stored("f"), "hello world");
  ASSERT_EQ(bnfs_fwrite("!", 1, 1, f), 1u);
  host().fail_call(Service::Store, 1);
  EXPECT_EQ(bnfs_fflush(f), -1);
  EXPECT_EQ(bnfs_fclose(f), 0) << "close tries the store again";
  EXPECT_EQ(stored("f"), "hello world!");

  f = bnfs_fopen("f", "a");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(bnfs_fwrite("?", 1, 1, f), 1u);
  bn_errno = 0;
  host().fail_call(Service::Store, 1);
  // Close is the last chance: the stream is gone even when it returns -1, and the "?" with it. A
  // caller that must not lose data has to flush and check the result before closing.
  EXPECT_EQ(bnfs_fclose(f), -1) << "close reports the failed store and still releases";
  EXPECT_EQ(bn_errno, 5);
  EXPECT_EQ(stored("f"), "hello world!");
}

// Freopen behaves as close followed by open, and a null stream skips the close. The old pointer is
// invalid afterwards, which is why w and h are not closed here; only the returned streams are.
TEST_F(BnfsTest, FreopenClosesThenOpens) {
  host().put_file("f", bytes("abc"));
  BNFSFile* f = bnfs_freopen("f", "r", nullptr);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(bnfs_getc(f), 'a');
  BNFSFile* w = bnfs_fopen("g", "w");
  ASSERT_NE(w, nullptr);
  bnfs_fwrite("G", 1, 1, w);
  // The order matters when both names are the same: the 'G' exists only in the old stream's buffer
  // until its write-back, and opening first would find no file.
  BNFSFile* g = bnfs_freopen("g", "r", w);  // the old stream is written back first
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(bnfs_getc(g), 'G');
  BNFSFile* h = bnfs_fopen("h", "w");
  bnfs_fwrite("H", 1, 1, h);
  bn_errno = 0;
  host().fail_call(Service::Store, 1);
  BNFSFile* again = bnfs_freopen("f", "r", h);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(bn_errno, 5) << "a failed write-back leaves only its code behind";
  EXPECT_FALSE(host().has_file("h"));
  bnfs_fclose(again);
  bnfs_fclose(g);
  bnfs_fclose(f);
}

// A service the host does not offer counts as a failed call: without lookup a read open finds
// nothing (2), while a write open starts empty and fails only at the close, when the store is
// needed (5).
TEST_F(BnfsTest, OnlyAvailableFileServicesAreUsed) {
  host().put_file("f", bytes("abc"));
  host().set_slot_enabled(Service::Lookup, false);
  host().set_slot_enabled(Service::Store, false);
  host().set_slot_enabled(Service::Remove, false);
  bn_errno = 0;
  EXPECT_EQ(bnfs_fopen("f", "r"), nullptr);
  EXPECT_EQ(bn_errno, 2);
  BNFSFile* f = bnfs_fopen("f", "w");
  ASSERT_NE(f, nullptr);
  bnfs_fwrite("x", 1, 1, f);
  bn_errno = 0;
  EXPECT_EQ(bnfs_fclose(f), -1);
  EXPECT_EQ(bn_errno, 5);
  bn_errno = 0;
  EXPECT_EQ(bnfs_remove("f"), -1);
  EXPECT_EQ(bn_errno, 5);
  EXPECT_EQ(stored("f"), "abc");
}

// The longest accepted name has 240 characters. One more is refused with 22 on reading and writing
// alike, even though the host does hold a file under the long name.
TEST_F(BnfsTest, LongNamesAreRefusedNotCut) {
  std::string longest(240, 'n');
  BNFSFile* f = bnfs_fopen(longest.c_str(), "w");
  ASSERT_NE(f, nullptr);
  bnfs_fwrite("x", 1, 1, f);
  EXPECT_EQ(bnfs_fclose(f), 0);
  EXPECT_EQ(stored(longest), "x");

  std::string too_long(241, 'n');
  host().put_file(too_long, bytes("y"));
  bn_errno = 0;
  EXPECT_EQ(bnfs_fopen(too_long.c_str(), "r"), nullptr);
  EXPECT_EQ(bn_errno, 22);
  bn_errno = 0;
  EXPECT_EQ(bnfs_fopen(too_long.c_str(), "w"), nullptr);
  EXPECT_EQ(bn_errno, 22);
  // Cutting the 241 characters to 240 would have named this very file, so its unchanged content
  // shows that the longer name never reached it.
  EXPECT_EQ(stored(longest), "x");
}

// Sizes are checked before any byte is copied. The source and target hold only 4 bytes, so a
// wrapped product or sum taken at face value would either access memory outside them or report
// success for almost nothing.
TEST_F(BnfsTest, OverflowingSizesFailCleanly) {
  host().put_file("f", bytes("abc"));
  BNFSFile* f = bnfs_fopen("f", "r+");
  ASSERT_NE(f, nullptr);
  static const char src[4] = {};
  char dst[4] = {};
  struct Case {
    const char* label;
    long seek;
    size_t size, count;
  };
  // With 64-bit sizes, SIZE_MAX / 2 + 1 is 2^63 and twice that wraps to 0. SIZE_MAX / 3 + 1 times
  // 3 is 2^64 + 2, which wraps to 2 and would pass for a tiny write. In the last row the product
  // is fine, but LONG_MAX plus 2^63 + 1 is exactly 2^64, so the end position wraps to 0.
  const Case cases[] = {
      {"size x count wraps", 0, SIZE_MAX / 2 + 1, 2},
      {"size x count wraps to two", 0, (SIZE_MAX / 3) + 1, 3},
      {"position + n wraps", LONG_MAX, 1, SIZE_MAX / 2 + 2},
  };
  for (const Case& c : cases) {
    // A seek to LONG_MAX is allowed, which is what lets the last case reach the check on the end
    // position.
    ASSERT_EQ(bnfs_fseek(f, c.seek, 0), 0);
    bnfs_clearerr(f);
    bn_errno = 0;
    EXPECT_EQ(bnfs_fwrite(src, c.size, c.count, f), 0u) << c.label;
    EXPECT_EQ(bnfs_ferror(f), 1) << c.label;
    EXPECT_EQ(bn_errno, 22) << c.label;
    EXPECT_EQ(f->size, 3u) << c.label;
    EXPECT_EQ(f->dirty, 0) << c.label;
  }
  ASSERT_EQ(bnfs_fseek(f, 0, 0), 0);
  bnfs_clearerr(f);
  EXPECT_EQ(bnfs_fread(dst, SIZE_MAX / 2 + 1, 2, f), 0u);
  EXPECT_EQ(bnfs_ferror(f), 1);
  EXPECT_EQ(bnfs_ftell(f), 0) << "nothing was read";
  EXPECT_EQ(dst[0], 0);

  BNFSFile* out = bnfs_fopen("__bnfs_stdout", "w");
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(bnfs_fwrite(src, SIZE_MAX / 2 + 1, 2, out), 0u);
  EXPECT_EQ(bnfs_ferror(out), 1);
  // The console path makes the same check before it puts anything into the pending line.
  EXPECT_EQ(gLuaOutputLineLength, 0u);
  bnfs_fclose(out);
  EXPECT_EQ(bnfs_fclose(f), 0);
  EXPECT_EQ(stored("f"), "abc");
}

// The host counts bytes in 32 bits. The stream's size is raised by hand: no test machine holds
// a 4 GiB buffer, and the write-back must refuse before it reads any byte.
TEST_F(BnfsTest, WriteBackBeyondThe32BitCountStoresNothing) {
  BNFSFile* f = bnfs_fopen("big", "w");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(bnfs_fwrite("x", 1, 1, f), 1u);
  f->size = uint64_t{1} << 32;
  bn_errno = 0;
  EXPECT_EQ(bnfs_fflush(f), -1);
  EXPECT_EQ(bn_errno, 5);
  EXPECT_EQ(f->dirty, 1);
  EXPECT_FALSE(host().has_file("big"));
  EXPECT_EQ(host().calls(Service::Store), 0u);
  // The true size is restored before closing: the stream is still dirty, so the close stores it,
  // and with the raised size it would fail again.
  f->size = 1;
  EXPECT_EQ(bnfs_fclose(f), 0);
  EXPECT_EQ(stored("big"), "x");
}

// Each writable stream copies the file when it is opened and writes the whole copy back, not just
// the changed bytes. Stream a never sees b's change, so its close turns "Base" into "Aase" and the
// 'B' is lost.
TEST_F(BnfsTest, TwoStreamsOnOneNameLastWriteBackWins) {
  host().put_file("f", bytes("base"));
  BNFSFile* a = bnfs_fopen("f", "r+");
  BNFSFile* b = bnfs_fopen("f", "r+");
  ASSERT_TRUE(a && b);
  bnfs_fwrite("A", 1, 1, a);
  bnfs_fwrite("B", 1, 1, b);
  EXPECT_EQ(bnfs_fclose(b), 0);
  EXPECT_EQ(stored("f"), "Base");
  EXPECT_EQ(bnfs_fclose(a), 0);
  EXPECT_EQ(stored("f"), "Aase");
}

TEST_F(BnfsTest, LengthOfAFileBySeekAndTell) {
  std::vector<uint8_t> content(1000);
  // Multiplying by 7 modulo 256 passes through all byte values in the first 256 steps, so the
  // content includes 0 and 255, neither of which may be taken for an end.
  for (size_t i = 0; i < content.size(); i++) content[i] = static_cast<uint8_t>(i * 7);
  host().put_file("img", content);
  BNFSFile* f = bnfs_fopen("img", "rb");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(bnfs_fseek(f, 0, 2), 0);
  long n = bnfs_ftell(f);
  ASSERT_EQ(n, 1000);
  ASSERT_EQ(bnfs_fseek(f, 0, 0), 0);
  // The seek to the end had set eof, and it is the seek back to 0 that clears it; a caller
  // measuring a file this way needs no clearerr before reading.
  EXPECT_EQ(bnfs_feof(f), 0);
  std::vector<uint8_t> got(static_cast<size_t>(n));
  EXPECT_EQ(bnfs_fread(got.data(), 1, got.size(), f), got.size());
  EXPECT_EQ(got, content);
  // Reading up to the size and seeking to it differ: both leave position 1000, but only the seek
  // sets eof. A read sets it when it asks for a byte that is not there.
  EXPECT_EQ(bnfs_feof(f), 0) << "reading exactly the content does not meet the end";
  EXPECT_EQ(bnfs_fclose(f), 0);
  EXPECT_EQ(host().calls(Service::Store), 0u);
}

}  // namespace
