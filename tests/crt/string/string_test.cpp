// The string functions against the C library: tables of edge cases and random strings over a
// small alphabet (so that spans and matches are frequent), with bytes above 127 among them.
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "crt/alloc.h"
#include "crt/string.h"
#include "tests/support/test_support.h"

namespace {

using CrtStringHost = bntest::HostTest;

std::string random_text(std::mt19937& rng, size_t max_length) {
  static const char kAlphabet[] = {'a', 'b', 'c', ' ', ';', '\x80', '\xff'};
  std::string s(rng() % (max_length + 1), 'a');
  for (char& c : s) c = kAlphabet[rng() % sizeof kAlphabet];
  return s;
}

// An offset into s, or -1 for null, so results read alike whichever buffer they point into.
long offset(const char* p, const char* s) { return p == nullptr ? -1 : static_cast<long>(p - s); }
long offset(const void* p, const void* s) { return offset(static_cast<const char*>(p), static_cast<const char*>(s)); }

TEST(CrtString, Functions) {
  EXPECT_EQ(bn_strlen(""), 0u);
  EXPECT_EQ(bn_strlen("abc"), 3u);
  EXPECT_EQ(bn_strnlen("abcdef", 4), 4u);
  EXPECT_EQ(bn_strcmp("abc", "abc"), 0);
  EXPECT_LT(bn_strcmp("abc", "abd"), 0);
  EXPECT_GT(bn_strcmp("b", "abc"), 0);
  EXPECT_LT(bn_strcmp("ab", "abc"), 0);
  EXPECT_GT(bn_strcmp("\xff", "a"), 0);  // compared as unsigned bytes
  EXPECT_EQ(bn_strncmp("abcX", "abcY", 3), 0);
  const char* s = "a/b/c";
  EXPECT_EQ(bn_strchr(s, '/'), s + 1);
  EXPECT_EQ(bn_strrchr(s, '/'), s + 3);
  EXPECT_EQ(bn_strchr(s, 0), s + 5);
  EXPECT_EQ(bn_strchr(s, 'z'), nullptr);
  char buf[8];
  bn_strcpy(buf, "hi");
  bn_strcat(buf, "!!");
  EXPECT_STREQ(buf, "hi!!");
  char pad[6];
  bn_strncpy(pad, "ab", 6);
  EXPECT_EQ(std::memcmp(pad, "ab\0\0\0\0", 6), 0);
}

TEST(CrtStrerror, Texts) {
  const std::vector<std::pair<int, std::string>> cases = {
      {0, "ok"}, {2, "no such file"}, {5, "i/o error"}, {9, "bad file descriptor"}, {12, "out of memory"},
      {13, "permission denied"}, {17, "file exists"}, {22, "invalid argument"}, {1, "error"}, {-1, "error"}, {999, "error"}};
  for (const auto& c : cases) EXPECT_EQ(std::string(bn_strerror(c.first)), c.second) << c.first;
}

TEST(CrtStrerror, CodesOfMathematicsAndTime) {
  EXPECT_STREQ(bn_strerror(33), "argument out of domain");
  EXPECT_STREQ(bn_strerror(34), "result out of range");
  EXPECT_STREQ(bn_strerror(75), "value too large");
  EXPECT_STREQ(bn_strerror(84), "illegal byte sequence");
}

TEST(CrtString, SearchesMatchTheCLibraryOnRandomStrings) {
  std::mt19937 rng(1);
  for (int i = 0; i < 200000; i++) {
    std::string s = random_text(rng, 24), set = random_text(rng, 4), needle = random_text(rng, 3);
    const char* p = s.c_str();
    ASSERT_EQ(bn_strspn(p, set.c_str()), strspn(p, set.c_str())) << s << "|" << set;
    ASSERT_EQ(bn_strcspn(p, set.c_str()), strcspn(p, set.c_str())) << s << "|" << set;
    ASSERT_EQ(offset(bn_strpbrk(p, set.c_str()), p), offset(strpbrk(p, set.c_str()), p)) << s << "|" << set;
    ASSERT_EQ(offset(bn_strstr(p, needle.c_str()), p), offset(strstr(p, needle.c_str()), p)) << s << "|" << needle;
    int c = static_cast<uint8_t>(needle.empty() ? 0 : needle[0]);
    ASSERT_EQ(offset(bn_memrchr(p, c, s.size()), p), offset(memrchr(p, c, s.size()), p)) << s << "|" << c;
    int mine = bn_strcoll(p, needle.c_str()), theirs = strcoll(p, needle.c_str());
    ASSERT_EQ(mine < 0, theirs < 0) << s << "|" << needle;
    ASSERT_EQ(mine > 0, theirs > 0) << s << "|" << needle;
  }
}

TEST(CrtString, SearchEdgeCases) {
  const char* s = "abcabd";
  EXPECT_EQ(bn_strstr(s, ""), s);
  const char* empty = "";
  EXPECT_EQ(bn_strstr(empty, ""), empty);
  EXPECT_EQ(bn_strstr(empty, "a"), nullptr);
  EXPECT_EQ(bn_strstr(s, "abd"), s + 3);
  EXPECT_EQ(bn_strstr(s, "abdx"), nullptr);
  const char* doubled = "aab";  // a candidate that fails, then one that holds
  EXPECT_EQ(bn_strstr(doubled, "ab"), doubled + 1);
  EXPECT_EQ(bn_strspn(s, ""), 0u);
  EXPECT_EQ(bn_strcspn(s, ""), 6u);
  EXPECT_EQ(bn_strpbrk(s, ""), nullptr);
  EXPECT_EQ(bn_memrchr(s, 'a', 0), nullptr);
  EXPECT_EQ(bn_memrchr(s, 0x161, 6), s + 3) << "the byte of c is searched";
  const char high[] = "\x80\xff\x80";
  EXPECT_EQ(bn_strspn(high, "\x80"), 1u);
  EXPECT_EQ(bn_strcspn(high, "\xff"), 1u);
}

TEST(CrtString, StrtokMatchesTheCLibrary) {
  std::mt19937 rng(2);
  for (int i = 0; i < 50000; i++) {
    std::string s = random_text(rng, 20), delimiters = random_text(rng, 3);
    std::vector<char> a(s.begin(), s.end()), b(s.begin(), s.end());
    a.push_back(0);
    b.push_back(0);
    std::vector<long> mine, theirs;
    for (char* t = bn_strtok(a.data(), delimiters.c_str()); t != nullptr; t = bn_strtok(nullptr, delimiters.c_str())) {
      mine.push_back(t - a.data());
    }
    for (char* t = strtok(b.data(), delimiters.c_str()); t != nullptr; t = strtok(nullptr, delimiters.c_str())) {
      theirs.push_back(t - b.data());
    }
    ASSERT_EQ(mine, theirs) << s << "|" << delimiters;
    ASSERT_EQ(a, b) << "the same bytes cut";
  }
  // After the last token, a call with a null string keeps answering null.
  char text[] = "a b";
  EXPECT_STREQ(bn_strtok(text, " "), "a");
  EXPECT_STREQ(bn_strtok(nullptr, " "), "b");
  EXPECT_EQ(bn_strtok(nullptr, " "), nullptr);
  EXPECT_EQ(bn_strtok(nullptr, " "), nullptr);
}

TEST(CrtString, StrncatAndStrxfrmMatchTheCLibrary) {
  std::mt19937 rng(3);
  for (int i = 0; i < 20000; i++) {
    std::string head = random_text(rng, 8), tail = random_text(rng, 8);
    size_t n = rng() % 12;
    char a[32], b[32];
    std::memset(a, 'x', sizeof a);
    std::memset(b, 'x', sizeof b);
    std::strcpy(a, head.c_str());
    std::strcpy(b, head.c_str());
    EXPECT_EQ(bn_strncat(a, tail.c_str(), n), a);
    strncat(b, tail.c_str(), n);
    ASSERT_EQ(std::memcmp(a, b, sizeof a), 0) << head << "|" << tail << "|" << n;
    std::memset(a, 'x', sizeof a);
    std::memset(b, 'x', sizeof b);
    ASSERT_EQ(bn_strxfrm(a, tail.c_str(), n), strxfrm(b, tail.c_str(), n)) << tail << "|" << n;
    ASSERT_EQ(std::memcmp(a, b, sizeof a), 0) << tail << "|" << n;
  }
  EXPECT_EQ(bn_strxfrm(nullptr, "abc", 0), 3u);
}

TEST_F(CrtStringHost, DuplicatesComeFromTheHost) {
  uint64_t live = host().stats().live_bytes;
  char* a = bn_strdup("hello");
  char* b = bn_strndup("hello", 3);
  char* c = bn_strndup("hi", 10);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  ASSERT_NE(c, nullptr);
  EXPECT_STREQ(a, "hello");
  EXPECT_STREQ(b, "hel");
  EXPECT_STREQ(c, "hi");
  EXPECT_EQ(host().stats().live_bytes, live + 6 + 4 + 3);
  bn_free(a);
  bn_free(b);
  bn_free(c);
  EXPECT_EQ(host().stats().live_bytes, live);
  host().fail_call(bnhost::Service::Allocate, 1);
  EXPECT_EQ(bn_strdup("refused"), nullptr);
  const char unterminated[4] = {'a', 'b', 'c', 'd'};  // strndup reads no further than max
  char* d = bn_strndup(unterminated, 4);
  EXPECT_STREQ(d, "abcd");
  bn_free(d);
}

}  // namespace
