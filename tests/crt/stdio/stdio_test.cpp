// The C stream calls over the simulated host, and against the C library's streams on the same
// bytes.
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "crt/errno.h"
#include "crt/stdio.h"
#include "runtime/bnfs_file.h"
#include "runtime/console.h"
#include "tests/support/test_support.h"

namespace {

class CrtStdio : public bntest::HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    gLuaOutputLineLength = 0;
    bn_stdin = bn_stdout = bn_stderr = nullptr;
    baseline_ = host().stats().live_bytes;
  }
  void TearDown() override {
    for (BNFSFile* f : {bn_stdin, bn_stdout, bn_stderr}) bnfs_fclose(f);
    bn_stdin = bn_stdout = bn_stderr = nullptr;
    EXPECT_EQ(host().stats().live_bytes, baseline_) << "a stream or buffer was not released";
    gLuaOutputLineLength = 0;
    HostTest::TearDown();
  }
  void put(const std::string& name, const std::string& content) {
    host().put_file(name, std::vector<uint8_t>(content.begin(), content.end()));
  }
  std::string stored(const std::string& name) {
    auto f = host().file(name);
    return f ? std::string(f->begin(), f->end()) : std::string("<missing>");
  }
  uint64_t baseline_ = 0;
};

// Random reads, pushes, clears and seeks on one content, step by step against the C library.
// The file layer differs from C in two places the comparison steps around: one byte of
// push-back (a second push replaces the first), and a seek to or past the end sets the end
// flag until the next read.
TEST_F(CrtStdio, ReadingMatchesTheCLibrary) {
  std::mt19937 rng(4);
  for (int round = 0; round < 300; round++) {
    std::string content(rng() % 40, 0);
    for (char& c : content) c = "ab\n\0\xff"[rng() % 5];
    put("f", content);
    BNFSFile* mine = bnfs_fopen("f", "rb");
    ASSERT_NE(mine, nullptr);
    FILE* theirs = std::tmpfile();
    std::fwrite(content.data(), 1, content.size(), theirs);
    std::rewind(theirs);
    bool pushed = false, sought_past_end = false;
    for (int step = 0; step < 60; step++) {
      std::string where = "round " + std::to_string(round) + " step " + std::to_string(step);
      switch (rng() % 7) {
        case 0:
          ASSERT_EQ(bnfs_getc(mine), std::fgetc(theirs)) << where;
          pushed = sought_past_end = false;
          break;
        case 1: {
          if (pushed) break;
          int c = rng() % 4 == 0 ? EOF : static_cast<int>(rng() % 256);
          ASSERT_EQ(bnfs_ungetc(c, mine), std::ungetc(c, theirs)) << where;
          pushed = c != EOF;
          if (pushed) sought_past_end = false;
          break;
        }
        case 2: {
          int n = static_cast<int>(rng() % 8);
          char a[8], b[8];
          std::memset(a, '#', sizeof a);
          std::memset(b, '#', sizeof b);
          char* ra = bn_fgets(a, n, mine);
          char* rb = std::fgets(b, n, theirs);
          ASSERT_EQ(ra == nullptr, rb == nullptr) << where << " n " << n;
          ASSERT_EQ(std::memcmp(a, b, sizeof a), 0) << where << " n " << n;
          if (n > 1) pushed = sought_past_end = false;
          break;
        }
        case 3: {
          size_t n = rng() % 6;
          char a[6] = {}, b[6] = {};
          ASSERT_EQ(bnfs_fread(a, 1, n, mine), std::fread(b, 1, n, theirs)) << where;
          ASSERT_EQ(std::memcmp(a, b, n), 0) << where;
          if (n > 0) pushed = sought_past_end = false;
          break;
        }
        case 4:
          bnfs_clearerr(mine);
          std::clearerr(theirs);
          sought_past_end = false;
          break;
        case 5: {
          long to = static_cast<long>(rng() % (content.size() + 3));
          ASSERT_EQ(bnfs_fseek(mine, to, SEEK_SET), std::fseek(theirs, to, SEEK_SET)) << where;
          pushed = false;
          sought_past_end = static_cast<size_t>(to) >= content.size();
          break;
        }
        case 6:
          if (!pushed) ASSERT_EQ(bnfs_ftell(mine), std::ftell(theirs)) << where;
          break;
      }
      if (!sought_past_end) ASSERT_EQ(bnfs_feof(mine) != 0, std::feof(theirs) != 0) << where;
      ASSERT_EQ(bnfs_ferror(mine), std::ferror(theirs)) << where;
    }
    bnfs_fclose(mine);
    std::fclose(theirs);
  }
}

TEST_F(CrtStdio, FgetsStopsAfterALineFeedOrAtTheSize) {
  put("f", "one\ntwo");
  BNFSFile* f = bnfs_fopen("f", "r");
  char line[8];
  EXPECT_EQ(bn_fgets(line, sizeof line, f), line);
  EXPECT_STREQ(line, "one\n");
  EXPECT_EQ(bn_fgets(line, 3, f), line);
  EXPECT_STREQ(line, "tw");
  EXPECT_EQ(bn_fgets(line, 1, f), line) << "room for the terminator only";
  EXPECT_STREQ(line, "");
  EXPECT_EQ(bn_fgets(line, sizeof line, f), line);
  EXPECT_STREQ(line, "o");
  std::strcpy(line, "kept");
  EXPECT_EQ(bn_fgets(line, sizeof line, f), nullptr) << "at the end";
  EXPECT_STREQ(line, "kept");
  EXPECT_EQ(bn_fgets(line, 0, f), nullptr);
  EXPECT_EQ(bn_fgets(line, sizeof line, nullptr), nullptr);
  bnfs_fclose(f);
}

TEST_F(CrtStdio, WritingBytesAndLines) {
  BNFSFile* f = bnfs_fopen("out", "w");
  EXPECT_EQ(bn_fputc('a', f), 'a');
  EXPECT_EQ(bn_fputc(0x1FF, f), 0xFF) << "the byte of c, as unsigned char";
  EXPECT_GE(bn_fputs("bc\n", f), 0);
  EXPECT_GE(bn_fputs("", f), 0);
  EXPECT_EQ(bnfs_fclose(f), 0);
  EXPECT_EQ(stored("out"), "a\xff" "bc\n");

  put("ro", "x");
  BNFSFile* r = bnfs_fopen("ro", "r");
  EXPECT_EQ(bn_fputc('a', r), EOF) << "a stream opened for reading";
  EXPECT_EQ(bn_fputs("abc", r), EOF);
  bnfs_fclose(r);
  EXPECT_EQ(bn_fputc('a', nullptr), EOF);
  EXPECT_EQ(bn_fputs("a", nullptr), EOF);
  EXPECT_EQ(bn_fputs("", nullptr), EOF);
}

TEST_F(CrtStdio, StandardStreamsBeforeAndAfterTheHostAssignsThem) {
  EXPECT_EQ(bn_puts("lost"), EOF);
  EXPECT_EQ(bn_putchar('x'), EOF);
  EXPECT_EQ(bn_getchar(), EOF);
  EXPECT_TRUE(host().console_lines().empty());

  bn_stdout = bnfs_fopen("__bnfs_stdout", "w");
  bn_stdin = bnfs_fopen("__bnfs_stdin", "r");
  EXPECT_GE(bn_puts("hello"), 0);
  EXPECT_EQ(bn_putchar('>'), '>');
  EXPECT_EQ(host().console_lines(), std::vector<std::string>({"hello"}));
  host().push_input_line("ab");
  EXPECT_EQ(bn_getchar(), 'a');  // the pending prompt goes out before the host is asked
  EXPECT_EQ(host().console_lines(), std::vector<std::string>({"hello", ">"}));
  EXPECT_EQ(bn_getchar(), 'b');
  EXPECT_EQ(bn_getchar(), '\n');
  EXPECT_EQ(bn_getchar(), EOF);
}

TEST_F(CrtStdio, PerrorWritesTheCodesTextOnStderr) {
  bn_perror("nothing happens yet");  // no stderr: nothing to write to
  bn_stderr = bnfs_fopen("__bnfs_stderr", "w");
  bn_errno = BN_ENOENT;
  bn_perror("open");
  bn_errno = BN_ERANGE;
  bn_perror(nullptr);
  bn_perror("");
  EXPECT_EQ(host().console_lines(),
            std::vector<std::string>({"open: no such file", "result out of range", "result out of range"}));
}

TEST_F(CrtStdio, BufferingRequestsAreAcceptedAndChangeNothing) {
  EXPECT_EQ(BN_IOFBF, _IOFBF);
  EXPECT_EQ(BN_IOLBF, _IOLBF);
  EXPECT_EQ(BN_IONBF, _IONBF);
  BNFSFile* f = bnfs_fopen("f", "w+");
  char buffer[64];
  for (int mode : {BN_IOFBF, BN_IOLBF, BN_IONBF}) EXPECT_EQ(bn_setvbuf(f, buffer, mode, sizeof buffer), 0);
  EXPECT_NE(bn_setvbuf(f, nullptr, 7, 0), 0);
  EXPECT_NE(bn_setvbuf(nullptr, nullptr, BN_IOFBF, 0), 0);
  bn_setbuf(f, buffer);
  bn_setbuf(f, nullptr);
  bnfs_fwrite("abc", 1, 3, f);
  EXPECT_EQ(bnfs_fseek(f, -1, 7), -1);
  EXPECT_EQ(bnfs_ferror(f), 1);
  bn_rewind(f);
  EXPECT_EQ(bnfs_ferror(f), 0) << "rewind clears the error";
  EXPECT_EQ(bnfs_ftell(f), 0);
  EXPECT_EQ(bnfs_getc(f), 'a');
  bnfs_fclose(f);
  EXPECT_EQ(stored("f"), "abc");
}

TEST_F(CrtStdio, TmpnamGivesNamesNoFileHas) {
  char name[BN_L_TMPNAM];
  ASSERT_EQ(bn_tmpnam(name), name);
  EXPECT_EQ(std::strncmp(name, "__bnfs_tmp", 10), 0);
  EXPECT_FALSE(host().has_file(name));
  unsigned long number = std::stoul(name + 10);
  put("__bnfs_tmp" + std::to_string(number + 1), "taken");
  char* next = bn_tmpnam(nullptr);
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(std::string(next), "__bnfs_tmp" + std::to_string(number + 2)) << "a name in use is skipped";
  EXPECT_EQ(bn_tmpnam(nullptr), next) << "one static buffer";
  EXPECT_LT(std::strlen(next), static_cast<size_t>(BN_L_TMPNAM));
  EXPECT_EQ(L_tmpnam, 20) << "the C library's; ours holds one more digit";
}

TEST_F(CrtStdio, TmpfileIsRemovedAtClose) {
  BNFSFile* a = bn_tmpfile();
  BNFSFile* b = bn_tmpfile();
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  const std::string name_a = a->name, name_b = b->name;
  EXPECT_NE(name_a, name_b);
  EXPECT_EQ(bnfs_fwrite("scratch", 1, 7, a), 7u);
  EXPECT_EQ(bnfs_fseek(a, 0, SEEK_SET), 0);
  char back[8] = {};
  EXPECT_EQ(bnfs_fread(back, 1, 7, a), 7u);
  EXPECT_STREQ(back, "scratch");
  EXPECT_EQ(bnfs_fflush(a), 0);
  EXPECT_EQ(stored(name_a), "scratch") << "a flush stores it like any file";
  EXPECT_EQ(bnfs_fclose(a), 0);
  EXPECT_FALSE(host().has_file(name_a)) << "gone at close";
  bnfs_fwrite("x", 1, 1, b);
  EXPECT_EQ(bnfs_fclose(b), 0);
  EXPECT_FALSE(host().has_file(name_b)) << "never stored at close";
  BNFSFile* c = bn_tmpfile();
  bnfs_fwrite("y", 1, 1, c);
  bnfs_fflush(c);
  const std::string name_c = c->name;
  BNFSFile* reopened = bnfs_freopen("plain", "w", c);
  EXPECT_FALSE(host().has_file(name_c)) << "freopen closes it as fclose does";
  bnfs_fclose(reopened);
  host().fail_call(bnhost::Service::Allocate, 1);
  EXPECT_EQ(bn_tmpfile(), nullptr);
  EXPECT_EQ(bn_errno, BN_ENOMEM);
}

}  // namespace
