// A read-only stream reads its file's bytes in place in the host's store. When the layer itself
// replaces or removes that file, the host may give those bytes to the next file stored (the
// simulated host does so at once), so the stream must first take a copy of its own.
#include <functional>
#include <string>
#include <vector>

#include "crt/stdio.h"
#include "runtime/bnfs.h"
#include "runtime/bnfs_file.h"
#include "tests/support/test_support.h"

namespace {

using bnhost::Service;

std::vector<uint8_t> bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

const std::string kContent = "the reader's own file, long enough to fill a few cache lines of the store";

class BnfsReaders : public bntest::HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    bn_errno = 0;
    baseline_ = host().stats().live_bytes;
  }
  void TearDown() override {
    EXPECT_EQ(host().stats().live_bytes, baseline_) << "a stream or its copy was not released";
    HostTest::TearDown();
  }
  std::string stored(const std::string& name) {
    auto f = host().file(name);
    return f ? std::string(f->begin(), f->end()) : std::string("<missing>");
  }
  static std::string read_rest(BNFSFile* f) {
    std::string s;
    for (int c = bnfs_getc(f); c >= 0; c = bnfs_getc(f)) s.push_back(static_cast<char>(c));
    return s;
  }
  // A file of the same size stored next: it lands in the bytes the change gave back.
  static void store_filler() {
    const std::string filler(kContent.size(), 'Z');
    ASSERT_TRUE(bnfs_write_entire_file("filler", filler.data(), filler.size()));
  }
  uint64_t baseline_ = 0;
};

// What each change does to the stored file "f", which the reader has open; each returns
// whether the change succeeded.
struct Change {
  const char* label;
  std::function<bool()> run;
  const char* f_after;  // the stored "f" after the change, or "<missing>"
};

bool write_back_by(const char* how) {
  BNFSFile* w = bnfs_fopen("f", "w");
  if (w == nullptr || bnfs_fwrite("new", 1, 3, w) != 3) return false;
  if (std::string(how) == "fflush") {
    const bool flushed = bnfs_fflush(w) == 0;
    return bnfs_fclose(w) == 0 && flushed;
  }
  if (std::string(how) == "freopen") {
    BNFSFile* other = bnfs_freopen("elsewhere", "w", w);
    return other != nullptr && bnfs_fclose(other) == 0 && bn_errno == 0;
  }
  return bnfs_fclose(w) == 0;
}

const std::vector<Change>& changes() {
  static const std::vector<Change> list = {
      {"bnfs_remove", [] { return bnfs_remove("f") == 0; }, "<missing>"},
      {"bnfs_rename from its name", [] { return bnfs_rename("f", "g") == 0; }, "<missing>"},
      {"bnfs_rename onto its name", [] { return bnfs_rename("other", "f") == 0; }, "other content"},
      {"write-back at fclose", [] { return write_back_by("fclose"); }, "new"},
      {"write-back at fflush", [] { return write_back_by("fflush"); }, "new"},
      {"write-back at freopen", [] { return write_back_by("freopen"); }, "new"},
      {"\"w\" open closed unwritten", [] { return bnfs_fclose(bnfs_fopen("f", "w")) == 0; }, ""},
      {"bnfs_write_entire_file", [] { return bnfs_write_entire_file("f", "whole", 5); }, "whole"},
  };
  return list;
}

TEST_F(BnfsReaders, AStreamKeepsReadingItsOwnFileThroughEveryChange) {
  for (const Change& c : changes()) {
    SCOPED_TRACE(c.label);
    host().reset();
    host().install();
    host().put_file("f", bytes(kContent));
    host().put_file("other", bytes("other content"));
    BNFSFile* r = bnfs_fopen("f", "rb");
    BNFSFile* second = bnfs_fopen("f", "r");  // two readers of one file: each gets its copy
    ASSERT_TRUE(r && second);
    ASSERT_EQ(r->buffer, nullptr) << "read in place until the change";
    EXPECT_EQ(bnfs_getc(r), 't');
    bn_errno = 0;
    EXPECT_TRUE(c.run());
    store_filler();
    EXPECT_EQ(stored("f"), c.f_after);
    EXPECT_NE(r->buffer, nullptr);
    EXPECT_EQ(read_rest(r), kContent.substr(1));
    EXPECT_EQ(read_rest(second), kContent);
    EXPECT_EQ(bnfs_fclose(r), 0);
    EXPECT_EQ(bnfs_fclose(second), 0);
  }
}

TEST_F(BnfsReaders, OnlyTheStreamsOnTheChangedBytesCopy) {
  host().put_file("f", bytes(kContent));
  host().put_file("g", bytes("another file"));
  BNFSFile* on_f = bnfs_fopen("f", "r");
  BNFSFile* on_g = bnfs_fopen("g", "r");
  BNFSFile* empty = bnfs_fopen("g", "w+");
  ASSERT_TRUE(on_f && on_g && empty);
  EXPECT_EQ(bnfs_remove("f"), 0);
  EXPECT_NE(on_f->buffer, nullptr);
  EXPECT_EQ(on_g->buffer, nullptr) << "another file's reader still reads in place";
  EXPECT_EQ(host().stats().live_bytes, baseline_ + 3 * sizeof(BNFSFile) + kContent.size());
  // A stream that was reopened on the name after a replacement reads the new bytes: the match
  // is by the bytes, not by the name.
  ASSERT_TRUE(bnfs_write_entire_file("f", "v2", 2));
  BNFSFile* on_new = bnfs_fopen("f", "r");
  ASSERT_NE(on_new, nullptr);
  EXPECT_EQ(bnfs_remove("f"), 0);
  store_filler();
  EXPECT_EQ(read_rest(on_new), "v2");
  EXPECT_EQ(read_rest(on_f), kContent);
  EXPECT_EQ(read_rest(on_g), "another file");
  for (BNFSFile* f : {on_f, on_g, on_new}) EXPECT_EQ(bnfs_fclose(f), 0);
  EXPECT_EQ(bnfs_fclose(empty), 0);
}

// A host whose lookup does not answer still removes files: the streams opened on the name copy.
TEST_F(BnfsReaders, WithoutALookupTheReadersOfTheNameCopy) {
  host().put_file("f", bytes(kContent));
  host().put_file("g", bytes("another file"));
  BNFSFile* on_f = bnfs_fopen("f", "r");
  BNFSFile* on_g = bnfs_fopen("g", "r");
  ASSERT_TRUE(on_f && on_g);
  host().set_slot_enabled(Service::Lookup, false);
  EXPECT_EQ(bnfs_remove("f"), 0);
  store_filler();
  EXPECT_NE(on_f->buffer, nullptr);
  EXPECT_EQ(on_g->buffer, nullptr);
  EXPECT_EQ(read_rest(on_f), kContent);
  EXPECT_EQ(bnfs_fclose(on_f), 0);
  EXPECT_EQ(bnfs_fclose(on_g), 0);
}

TEST_F(BnfsReaders, ARefusedCopyFailsTheChangeAndChangesNothing) {
  struct Refused {
    const char* label;
    std::function<bool()> run;
  };
  BNFSFile* writer = nullptr;
  const Refused cases[] = {
      {"bnfs_remove", [] { return bnfs_remove("f") == 0; }},
      {"bnfs_rename from its name", [] { return bnfs_rename("f", "g") == 0; }},
      {"bnfs_rename onto its name", [] { return bnfs_rename("other", "f") == 0; }},
      {"bnfs_fflush", [&] { return bnfs_fflush(writer) == 0; }},
      {"bnfs_write_entire_file", [] { return bnfs_write_entire_file("f", "whole", 5); }},
  };
  host().put_file("f", bytes(kContent));
  host().put_file("other", bytes("other content"));
  BNFSFile* r = bnfs_fopen("f", "r");
  ASSERT_NE(r, nullptr);
  writer = bnfs_fopen("f", "w");
  ASSERT_NE(writer, nullptr);
  ASSERT_EQ(bnfs_fwrite("new", 1, 3, writer), 3u);
  for (const Refused& c : cases) {
    SCOPED_TRACE(c.label);
    bn_errno = 0;
    host().fail_call(Service::Allocate, 1);
    const uint64_t stores = host().calls(Service::Store), removes = host().calls(Service::Remove);
    EXPECT_FALSE(c.run());
    EXPECT_EQ(bn_errno, 12);
    EXPECT_EQ(host().calls(Service::Store), stores) << "the host was not asked";
    EXPECT_EQ(host().calls(Service::Remove), removes);
    EXPECT_EQ(stored("f"), kContent);
    EXPECT_EQ(stored("other"), "other content");
    EXPECT_FALSE(host().has_file("g"));
    EXPECT_EQ(r->buffer, nullptr);
    host().clear_failures();
  }
  EXPECT_EQ(bnfs_ferror(writer), 1) << "the refused write-back marks its stream";
  EXPECT_EQ(writer->dirty, 1);
  EXPECT_EQ(bnfs_fclose(writer), 0) << "close tries again, and then the copy is made";
  EXPECT_EQ(stored("f"), "new");
  store_filler();
  EXPECT_EQ(read_rest(r), kContent);
  EXPECT_EQ(bnfs_fclose(r), 0);
}

TEST_F(BnfsReaders, ATemporaryFileKeepsItsReadersAtClose) {
  BNFSFile* t = bn_tmpfile();
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(bnfs_fwrite(kContent.data(), 1, kContent.size(), t), kContent.size());
  ASSERT_EQ(bnfs_fflush(t), 0);
  const std::string name = t->name;
  BNFSFile* r = bnfs_fopen(name.c_str(), "r");
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(bnfs_fclose(t), 0);
  EXPECT_FALSE(host().has_file(name));
  store_filler();
  EXPECT_EQ(read_rest(r), kContent);
  EXPECT_EQ(bnfs_fclose(r), 0);
}

}  // namespace
