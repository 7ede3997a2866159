// Integer, character, string and pointer conversions against glibc; the directive rules
// (flags, '*', length modifiers, %n), the result and truncation.
#include <climits>
#include <cstdint>
#include <cwchar>
#include <string>
#include <vector>

#include "tests/crt/differential.h"

namespace {

using namespace bnformat;

const std::vector<std::string> kFlagSets = {"", "-", "+", " ", "#", "0", "-0", "+ ", "#0", "-+#", " 0", "+0#"};
const std::vector<std::string> kWidths = {"", "1", "5", "22", "*"};
const std::vector<std::string> kPrecisions = {"", ".", ".0", ".1", ".3", ".20", ".*"};

template <typename T>
void compare_all(Tally& tally, const char* length, T v) {
  for (char conv : std::string("diuoxX")) {
    for (const std::string& flags : kFlagSets) {
      for (const std::string& width : kWidths) {
        for (const std::string& precision : kPrecisions) {
          std::string f = "[%" + flags + width + precision + length + conv + "]";
          Output a, b;
          // '*' takes int arguments first: a negative width is the '-' flag, a negative
          // precision is none.
          if (width == "*" && precision == ".*") a = ours(f.c_str(), -7, -3, v), b = glibc(f.c_str(), -7, -3, v);
          else if (width == "*") a = ours(f.c_str(), 9, v), b = glibc(f.c_str(), 9, v);
          else if (precision == ".*") a = ours(f.c_str(), 4, v), b = glibc(f.c_str(), 4, v);
          else a = ours(f.c_str(), v), b = glibc(f.c_str(), v);
          tally.compared++;
          if (!(a == b)) {
            tally.differ++;
            ADD_FAILURE() << f << " of " << +v << ": " << a << " != " << b;
          }
        }
      }
    }
  }
}

TEST(FormatInt, EveryLengthFlagWidthAndPrecision) {
  Tally tally{"integer directives"};
  for (int v : {0, 1, -1, 42, -42, 255, 256, INT_MAX, INT_MIN}) compare_all(tally, "", v);
  for (int v : {0, 127, -128, 300, -1}) compare_all(tally, "hh", v);
  for (int v : {0, 32767, -32768, 70000, -1}) compare_all(tally, "h", v);
  for (long v : {0L, LONG_MAX, LONG_MIN, -1L}) compare_all(tally, "l", v);
  for (long long v : {0LL, LLONG_MAX, LLONG_MIN, -1LL, 1234567890123LL}) compare_all(tally, "ll", v);
  for (intmax_t v : {intmax_t{0}, INTMAX_MIN, INTMAX_MAX}) compare_all(tally, "j", v);
  for (size_t v : {size_t{0}, SIZE_MAX, size_t{12345}}) compare_all(tally, "z", v);
  for (ptrdiff_t v : {ptrdiff_t{0}, PTRDIFF_MIN, ptrdiff_t{-77}}) compare_all(tally, "t", v);
}

TEST(FormatInt, RandomIntegers) {
  std::mt19937_64 rng(21);
  Tally tally{"random integers"};
  static const char* kLengths[] = {"hh", "h", "", "l", "ll", "j", "z", "t"};
  for (long i = 0; i < cases(300000); i++) {
    std::string f = "%";
    for (char flag : std::string("-+ #0")) {
      if (rng() % 4 == 0) f += flag;
    }
    if (rng() % 2) f += std::to_string(rng() % 30);
    if (rng() % 2) f += "." + std::to_string(rng() % 30);
    f += kLengths[rng() % 8];
    f += "diuoxX"[rng() % 6];
    long long v = static_cast<long long>(rng()) >> (rng() % 64);
    Output a = ours(f.c_str(), v), b = glibc(f.c_str(), v);
    tally.compared++;
    if (!(a == b)) {
      tally.differ++;
      ADD_FAILURE() << f << " of " << v << ": " << a << " != " << b;
    }
  }
}

TEST(FormatInt, CharactersStringsPointers) {
  const char* s = "hello";
  const char* null_string = nullptr;
  void* p = reinterpret_cast<void*>(uintptr_t{0x1234abcd});
  void* null_pointer = nullptr;
  Tally tally{"c s p directives"};
  for (const std::string& flags : {"", "-", "0", "+", " ", "#", "-0"}) {
    for (const std::string& width : {"", "3", "12"}) {
      for (const std::string& precision : {"", ".0", ".2", ".6", ".9"}) {
        std::string head = "[%" + flags + width + precision;
        std::vector<std::pair<Output, Output>> pairs;
        pairs.push_back({ours((head + "s]").c_str(), s), glibc((head + "s]").c_str(), s)});
        pairs.push_back({ours((head + "s]").c_str(), null_string), glibc((head + "s]").c_str(), null_string)});
        pairs.push_back({ours((head + "p]").c_str(), p), glibc((head + "p]").c_str(), p)});
        pairs.push_back({ours((head + "p]").c_str(), null_pointer), glibc((head + "p]").c_str(), null_pointer)});
        if (precision.empty()) {
          pairs.push_back({ours((head + "c]").c_str(), 'x'), glibc((head + "c]").c_str(), 'x')});
          pairs.push_back({ours((head + "%]").c_str()), glibc((head + "%]").c_str())});
        }
        for (auto& pr : pairs) {
          tally.compared++;
          if (!(pr.first == pr.second)) {
            tally.differ++;
            ADD_FAILURE() << head << ": " << pr.first << " != " << pr.second;
          }
        }
      }
    }
  }
  // A NUL character is written and counted.
  char buf[8];
  EXPECT_EQ(bn_snprintf(buf, sizeof buf, "a%cb", 0), 3);
  EXPECT_EQ(std::memcmp(buf, "a\0b", 4), 0);
}

TEST(FormatInt, WideCharactersOfTheCLocale) {
  EXPECT_EQ(ours("[%lc][%5lc][%-3lc]", wint_t{'A'}, wint_t{'b'}, wint_t{'c'}), glibc("[%lc][%5lc][%-3lc]", wint_t{'A'}, wint_t{'b'}, wint_t{'c'}));
  EXPECT_EQ(ours("[%ls][%6ls][%.2ls]", L"hi", L"wide", L"abc"), glibc("[%ls][%6ls][%.2ls]", L"hi", L"wide", L"abc"));
  EXPECT_EQ(ours("[%ls]", static_cast<const wchar_t*>(nullptr)), glibc("[%ls]", static_cast<const wchar_t*>(nullptr)));
  // A character outside the C locale fails the call, as in glibc; past the precision it is not read.
  EXPECT_EQ(ours("%lc", wint_t{0xe9}).result, -1);
  EXPECT_EQ(glibc("%lc", wint_t{0xe9}).result, -1);
  EXPECT_EQ(ours("%ls", L"h\u00e9").result, -1);
  EXPECT_EQ(ours("%.1ls", L"h\u00e9"), glibc("%.1ls", L"h\u00e9"));
}

TEST(FormatInt, UnknownDirectivesStandAsWritten) {
  EXPECT_EQ(ours("a%qb%yc%d", 7).text, "a%qb%yc7");
  EXPECT_EQ(ours("end %").text, "end %");
  EXPECT_EQ(ours("%5%|%-5%").text, glibc("%5%|%-5%").text);
}

// %n takes its pointer argument (so what follows reads the right one) and stores the count so
// far in the type its length modifier names; flags and width change nothing.
TEST(FormatInt, CountStoredAsGlibcStoresIt) {
  struct Counts {
    signed char hh = -1;
    short h = -1;
    int i = -1;
    long l = -1;
    long long ll = -1;
    intmax_t j = -1;
    size_t z = 7;
    ptrdiff_t t = -1;
    bool operator==(const Counts& o) const {
      return hh == o.hh && h == o.h && i == o.i && l == o.l && ll == o.ll && j == o.j && z == o.z && t == o.t;
    }
  };
  auto check = [](const char* f, auto call) {
    Counts mine_counts, their_counts;
    Output mine = call(true, mine_counts), theirs = call(false, their_counts);
    EXPECT_EQ(mine, theirs) << f;
    EXPECT_TRUE(mine_counts == their_counts) << f;
  };
  // The same call of ours and of glibc's, its arguments naming the fields of `c`.
#define BN_BOTH(f, ...) check(f, [](bool m, Counts& c) { return m ? ours(f, __VA_ARGS__) : glibc(f, __VA_ARGS__); })
  BN_BOTH("%d%n|%d", 1, &c.i, 2);
  BN_BOTH("%n%s", &c.i, "text");
  BN_BOTH("ab%hhn%hn%n%ln%lln%jn%zn%tn.", &c.hh, &c.h, &c.i, &c.l, &c.ll, &c.j, &c.z, &c.t);
  BN_BOTH("%5n%-3nx%s%n", &c.i, &c.l, "yz", &c.ll);
  BN_BOTH("%300d%hhn%d", 1, &c.hh, 2);  // 300 does not fit a signed char: stored modulo 256
#undef BN_BOTH
  int n = -1;
  EXPECT_EQ(ours("%d%n|%d", 1, &n, 2).text, "1|2");
  EXPECT_EQ(n, 1);
}

TEST(FormatInt, ResultAndTruncation) {
  char buf[8];
  std::memset(buf, 'x', sizeof buf);
  EXPECT_EQ(bn_snprintf(buf, 0, "%d", 12345), 5);
  EXPECT_EQ(buf[0], 'x') << "size 0 writes nothing";
  EXPECT_EQ(bn_snprintf(buf, 1, "%d", 12345), 5);
  EXPECT_EQ(buf[0], 0);
  EXPECT_EQ(bn_snprintf(buf, 4, "%s|%d", "ab", 99), 5);
  EXPECT_STREQ(buf, "ab|");
  EXPECT_EQ(bn_snprintf(nullptr, 0, "%.3f", 2.0), 5);
  EXPECT_EQ(bn_sprintf(buf, "%x-%o", 255u, 8u), 5);
  EXPECT_STREQ(buf, "ff-10");
  // More than INT_MAX bytes cannot be counted: -1, as in glibc (which takes seconds to find it).
  EXPECT_EQ(bn_snprintf(nullptr, 0, "%2147483647d%d", 1, 1), -1);
  EXPECT_EQ(bn_snprintf(nullptr, 0, "%2147483647d", 1), INT_MAX);
  EXPECT_EQ(bn_snprintf(nullptr, 0, "%2147483648d", 1), -1);
  EXPECT_EQ(bn_snprintf(nullptr, 0, "%.2147483648d", 1), -1);
  EXPECT_EQ(bn_snprintf(nullptr, 0, "%*d", INT_MIN, 1), -1);
}

}  // namespace
