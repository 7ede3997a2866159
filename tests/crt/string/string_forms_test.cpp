// Every form of the memory and string functions (crt/string/forms.h) that this processor runs,
// against the plain byte loops and the C library: strings of every length up to a few hundred
// bytes at every alignment, ending on the last byte before a page that cannot be read (and
// starting on the first byte after one), the byte sought or the difference at every place,
// and copies and fills of every size, overlapping in both directions. A read across into a
// guard page would end the test with a fault.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "crt/string.h"
#include "crt/string/forms.h"

namespace {

using namespace bn::str;

// Two readable pages between two that cannot be read.
class GuardedPages {
 public:
  GuardedPages() {
    page_ = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    void* p = mmap(nullptr, 4 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    base_ = static_cast<char*>(p);
    mprotect(base_, page_, PROT_NONE);
    mprotect(base_ + 3 * page_, page_, PROT_NONE);
  }
  ~GuardedPages() { munmap(base_, 4 * page_); }
  char* begin() const { return base_ + page_; }  // the first readable byte
  char* end() const { return base_ + 3 * page_; }  // just past the last
  size_t size() const { return 2 * page_; }

 private:
  size_t page_;
  char* base_;
};

template <typename Fn, size_t N>
std::vector<Variant<Fn>> runnable(const Variant<Fn> (&table)[N]) {
  std::vector<Variant<Fn>> forms;
  for (const auto& f : table) {
    if ((f.needs & ~bn::png::cpu_detected_features()) == 0) forms.push_back(f);
  }
  return forms;
}

// Non-zero bytes over a small alphabet with the high ones among them, so searches hit often.
void fill_text(std::mt19937& rng, char* p, size_t n) {
  static const char kAlphabet[] = {'a', 'b', 'c', ';', '\x80', '\xff', '\x01'};
  for (size_t i = 0; i < n; i++) p[i] = kAlphabet[rng() % sizeof kAlphabet];
}

long offset(const void* p, const void* s) {
  return p == nullptr ? -1 : static_cast<long>(static_cast<const char*>(p) - static_cast<const char*>(s));
}

int sign(int v) { return (v > 0) - (v < 0); }

// Places: against the guard page after (the terminator its last readable byte), against the
// one before (the string's first byte the first readable one), and across the middle page
// boundary, for every length.
std::vector<char*> places(const GuardedPages& pages, size_t length) {
  return {pages.end() - length - 1, pages.begin(), pages.begin() + pages.size() / 2 - length / 2 - 1};
}

const size_t kLongest = 600;

TEST(CrtStringForms, LengthsAndSearchesAtEveryAlignmentBesideGuardPages) {
  GuardedPages pages;
  std::mt19937 rng(71);
  auto strlens = runnable(kStrlenForms);
  auto strnlens = runnable(kStrnlenForms);
  auto strchrs = runnable(kStrchrForms);
  auto strrchrs = runnable(kStrrchrForms);
  auto memchrs = runnable(kMemchrForms);
  auto memrchrs = runnable(kMemrchrForms);
  for (size_t length = 0; length <= kLongest; length++) {
    for (char* s : places(pages, length)) {
      fill_text(rng, s, length);
      s[length] = 0;
      const int targets[] = {'a', '\x80', '\xff', 0, 'z', 0x161};
      for (const auto& f : strlens) ASSERT_EQ(f.fn(s), length) << f.name << " " << length;
      ASSERT_EQ(bn_strlen(s), strlen(s));
      for (size_t max : {size_t{0}, length / 2, length, length + 1, length + 100, SIZE_MAX}) {
        for (const auto& f : strnlens) ASSERT_EQ(f.fn(s, max), plain_strnlen(s, max)) << f.name << " " << length;
        ASSERT_EQ(bn_strnlen(s, max), strnlen(s, max));
      }
      for (int c : targets) {
        for (const auto& f : strchrs) ASSERT_EQ(offset(f.fn(s, c), s), offset(plain_strchr(s, c), s)) << f.name << " " << length << " " << c;
        for (const auto& f : strrchrs) ASSERT_EQ(offset(f.fn(s, c), s), offset(plain_strrchr(s, c), s)) << f.name << " " << length << " " << c;
        ASSERT_EQ(offset(bn_strchr(s, c), s), offset(strchr(s, c), s));
        ASSERT_EQ(offset(bn_strrchr(s, c), s), offset(strrchr(s, c), s));
        // The n bytes of a buffer that ends before the guard page (terminator included).
        for (size_t n : {length + 1, length, length / 3}) {
          for (const auto& f : memchrs) ASSERT_EQ(offset(f.fn(s, c, n), s), offset(plain_memchr(s, c, n), s)) << f.name << " " << n;
          for (const auto& f : memrchrs) ASSERT_EQ(offset(f.fn(s, c, n), s), offset(plain_memrchr(s, c, n), s)) << f.name << " " << n;
          ASSERT_EQ(offset(bn_memchr(s, c, n), s), offset(memchr(s, c, n), s));
          ASSERT_EQ(offset(bn_memrchr(s, c, n), s), offset(memrchr(s, c, n), s));
        }
      }
    }
  }
}

// Long strings: the unrolled loops, the byte sought only near the end.
TEST(CrtStringForms, LongStrings) {
  GuardedPages pages;
  std::mt19937 rng(72);
  for (size_t length : {1000u, 4095u, 5000u, 8190u}) {
    if (length + 1 > pages.size()) continue;
    char* s = pages.end() - length - 1;
    std::memset(s, 'q', length);
    s[length] = 0;
    for (size_t at : {length - 1, length / 2, size_t{200}}) {
      s[at] = 'Z';
      for (const auto& f : runnable(kStrlenForms)) ASSERT_EQ(f.fn(s), length);
      for (const auto& f : runnable(kStrchrForms)) ASSERT_EQ(offset(f.fn(s, 'Z'), s), static_cast<long>(at)) << f.name;
      for (const auto& f : runnable(kStrrchrForms)) ASSERT_EQ(offset(f.fn(s, 'Z'), s), static_cast<long>(at)) << f.name;
      for (const auto& f : runnable(kMemchrForms)) ASSERT_EQ(offset(f.fn(s, 'Z', length), s), static_cast<long>(at));
      for (const auto& f : runnable(kMemrchrForms)) ASSERT_EQ(offset(f.fn(s, 'Z', length), s), static_cast<long>(at));
      s[at] = 'q';
    }
  }
}

TEST(CrtStringForms, ComparisonsAtEveryAlignmentAndDifference) {
  GuardedPages pa, pb;
  std::mt19937 rng(73);
  auto memcmps = runnable(kMemcmpForms);
  auto strcmps = runnable(kStrcmpForms);
  auto strncmps = runnable(kStrncmpForms);
  for (size_t length = 0; length <= 200; length++) {
    // a ends at its guard page, or lies across the middle page boundary (both pages readable:
    // whole vectors from the start); b at a different distance from its own end, so the two
    // cross pages at different places.
    for (size_t slack : {size_t{0}, size_t{7}, size_t{33}, size_t{2000}}) {
      char* a = slack < 1000 ? pa.end() - length - 1 : pa.begin() + pa.size() / 2 - length / 2 - 1;
      char* b = pb.end() - length - 1 - slack;
      fill_text(rng, a, length);
      a[length] = 0;
      for (size_t at = 0; at <= length; at++) {
        std::memcpy(b, a, length + 1);
        if (at < length) b[at] = static_cast<char>(b[at] == 'a' ? '\xff' : 'a');
        else if (rng() % 2) b[at] = 'x';  // b longer than a
        for (const auto& f : strcmps) ASSERT_EQ(f.fn(a, b), plain_strcmp(a, b)) << f.name << " " << length << " " << at;
        for (const auto& f : strcmps) ASSERT_EQ(f.fn(b, a), plain_strcmp(b, a)) << f.name << " " << length << " " << at;
        ASSERT_EQ(sign(bn_strcmp(a, b)), sign(strcmp(a, b)));
        for (size_t n : {at, at + 1, length + 1, SIZE_MAX}) {
          for (const auto& f : strncmps) ASSERT_EQ(f.fn(a, b, n), plain_strncmp(a, b, n)) << f.name << " " << n;
          ASSERT_EQ(sign(bn_strncmp(a, b, n)), sign(strncmp(a, b, n)));
        }
        for (size_t n : {at, at + 1, length + 1}) {
          for (const auto& f : memcmps) ASSERT_EQ(f.fn(a, b, n), plain_memcmp(a, b, n)) << f.name << " " << n;
          ASSERT_EQ(sign(bn_memcmp(a, b, n)), sign(memcmp(a, b, n)));
        }
      }
    }
  }
}

// Long comparisons, past the vectors read one at a time into the blocks (beyond the lengths
// above for 64-byte vectors): each string's page boundary at every few bytes, the two at
// different places, the difference just before, at and after each boundary; and the strings
// ending at their guard pages, with the terminator or with n the last byte there.
TEST(CrtStringForms, LongComparisonsAcrossBothPageEnds) {
  GuardedPages pa, pb;
  std::mt19937 rng(76);
  auto strcmps = runnable(kStrcmpForms);
  auto strncmps = runnable(kStrncmpForms);
  const size_t page = pa.size() / 2;
  auto check = [&](char* a, char* b, size_t length) {
    const int ab = plain_strcmp(a, b), ba = plain_strcmp(b, a);
    for (const auto& f : strcmps) ASSERT_EQ(f.fn(a, b), ab) << f.name << " " << length;
    for (const auto& f : strcmps) ASSERT_EQ(f.fn(b, a), ba) << f.name << " " << length;
    for (size_t n : {length / 2, length, length + 1, SIZE_MAX}) {
      const int nab = plain_strncmp(a, b, n), nba = plain_strncmp(b, a, n);
      for (const auto& f : strncmps) ASSERT_EQ(f.fn(a, b, n), nab) << f.name << " " << length << " " << n;
      for (const auto& f : strncmps) ASSERT_EQ(f.fn(b, a, n), nba) << f.name << " " << length << " " << n;
    }
  };
  for (size_t length : {size_t{700}, size_t{2500}, page + 300}) {
    for (size_t cut_a = length > page ? length - page + 1 : 1; cut_a < length && cut_a < page; cut_a += 29) {
      for (long delta : {-300L, -65L, -64L, -1L, 1L, 37L, 64L, 200L}) {
        const long cut_b = static_cast<long>(cut_a) + delta;
        if (cut_b < 1 || cut_b >= static_cast<long>(length) || static_cast<size_t>(cut_b) > page ||
            length - static_cast<size_t>(cut_b) >= page) {
          continue;
        }
        char* a = pa.begin() + page - cut_a;
        char* b = pb.begin() + page - static_cast<size_t>(cut_b);
        fill_text(rng, a, length);
        a[length] = 0;
        for (long at : {static_cast<long>(cut_a) - 1, static_cast<long>(cut_a), cut_b - 1, cut_b, cut_b + 1, static_cast<long>(length)}) {
          std::memcpy(b, a, length + 1);
          if (at < static_cast<long>(length)) b[at] = static_cast<char>(b[at] == 'a' ? '\xff' : 'a');
          ASSERT_NO_FATAL_FAILURE(check(a, b, length)) << cut_a << " " << cut_b << " " << at;
        }
      }
    }
  }
  for (size_t length : {size_t{700}, size_t{2500}, page + 300}) {
    for (size_t slack = 0; slack < 300; slack += 13) {
      // Equal to the terminator, the last byte before a's guard page.
      char* a = pa.end() - length - 1;
      char* b = pb.end() - length - 1 - slack;
      fill_text(rng, a, length);
      a[length] = 0;
      std::memcpy(b, a, length + 1);
      ASSERT_NO_FATAL_FAILURE(check(a, b, length)) << slack;
      // No terminator: n bytes up to a's guard page.
      a = pa.end() - length;
      b = pb.end() - length - slack;
      fill_text(rng, a, length);
      std::memcpy(b, a, length);
      for (const auto& f : strncmps) ASSERT_EQ(f.fn(a, b, length), 0) << f.name << " " << length << " " << slack;
      for (const auto& f : strncmps) ASSERT_EQ(f.fn(b, a, length), 0) << f.name << " " << length << " " << slack;
    }
  }
}

TEST(CrtStringForms, StringCopiesWriteExactlyTheString) {
  GuardedPages source;
  std::mt19937 rng(74);
  std::vector<char> out(kLongest + 64 + 48), expect;
  for (size_t length = 0; length <= kLongest; length++) {
    for (char* s : places(source, length)) {
      fill_text(rng, s, length);
      s[length] = 0;
      for (size_t shift : {size_t{0}, size_t{1}, size_t{15}, size_t{31}}) {
        expect.assign(out.size(), '#');
        std::memcpy(expect.data() + shift, s, length + 1);
        for (const auto& f : runnable(kStrcpyForms)) {
          std::fill(out.begin(), out.end(), '#');
          ASSERT_EQ(f.fn(out.data() + shift, s), out.data() + shift) << f.name;
          ASSERT_EQ(out, expect) << f.name << " " << length << " " << shift;
        }
        for (const auto& f : runnable(kStpcpyForms)) {
          std::fill(out.begin(), out.end(), '#');
          ASSERT_EQ(f.fn(out.data() + shift, s), out.data() + shift + length) << f.name;
          ASSERT_EQ(out, expect) << f.name << " " << length << " " << shift;
        }
        // strcat: the string after a prefix, from the prefix's terminator on.
        for (size_t prefix : {size_t{0}, size_t{5}, size_t{40}}) {
          std::vector<char> joined(out.size(), '#');
          std::memset(joined.data() + shift, 'p', prefix);
          std::memcpy(joined.data() + shift + prefix, s, length + 1);
          for (const auto& f : runnable(kStrcatForms)) {
            std::fill(out.begin(), out.end(), '#');
            std::memset(out.data() + shift, 'p', prefix);
            out[shift + prefix] = 0;
            ASSERT_EQ(f.fn(out.data() + shift, s), out.data() + shift) << f.name;
            ASSERT_EQ(out, joined) << f.name << " " << length << " " << shift << " " << prefix;
          }
        }
      }
      // strncpy: n below, at and past the length (the rest zeros), the bytes past n untouched.
      for (size_t n : {length / 2, length, length + 1, length + 40}) {
        for (const auto& f : runnable(kStrncpyForms)) {
          std::fill(out.begin(), out.end(), '#');
          expect.assign(out.size(), '#');
          plain_strncpy(expect.data() + 3, s, n);
          ASSERT_EQ(f.fn(out.data() + 3, s, n), out.data() + 3);
          ASSERT_EQ(out, expect) << f.name << " " << length << " " << n;
        }
      }
      std::fill(out.begin(), out.end(), '#');
      ASSERT_EQ(bn_stpcpy(out.data(), s), stpcpy(expect.data(), s) - expect.data() + out.data());
      ASSERT_EQ(bn_strcpy(out.data() + 1, s), out.data() + 1);
      ASSERT_STREQ(out.data() + 1, s);
    }
  }
}

// strcat's 64-byte form stores its blocks aligned to the destination, reading the source at that offset:
// strings of several blocks against the guard pages and across the middle page boundary, onto
// a prefix that puts the copy at every offset from a 64-byte boundary.
TEST(CrtStringForms, StrcatOfLongStringsAtEveryDestinationOffset) {
  std::mt19937 rng(77);
  GuardedPages source;
  std::vector<char> out(4200 + 128), expect;
  for (size_t length : {size_t{700}, size_t{1023}, size_t{1500}, size_t{2047}, size_t{4000}}) {
    for (char* s : places(source, length)) {
      fill_text(rng, s, length);
      s[length] = 0;
      for (size_t prefix = 0; prefix < 64; prefix++) {
        expect.assign(out.size(), '#');
        std::memset(expect.data(), 'p', prefix);
        std::memcpy(expect.data() + prefix, s, length + 1);
        for (const auto& f : runnable(kStrcatForms)) {
          std::fill(out.begin(), out.end(), '#');
          std::memset(out.data(), 'p', prefix);
          out[prefix] = 0;
          ASSERT_EQ(f.fn(out.data(), s), out.data()) << f.name;
          ASSERT_EQ(out, expect) << f.name << " " << length << " " << prefix;
        }
      }
    }
  }
}

TEST(CrtStringForms, StrncpyAndStrcatAsTheCLibrary) {
  std::mt19937 rng(75);
  for (int i = 0; i < 20000; i++) {
    std::string head(rng() % 80, 'h'), tail(rng() % 80, 't');
    fill_text(rng, head.data(), head.size());
    fill_text(rng, tail.data(), tail.size());
    size_t n = rng() % 100;
    std::vector<char> a(200, '#'), b(200, '#');
    for (const auto& f : runnable(kStrncpyForms)) {
      std::vector<char> c(200, '#');
      EXPECT_EQ(f.fn(c.data() + 1, tail.c_str(), n), c.data() + 1);
      plain_strncpy(b.data() + 1, tail.c_str(), n);
      ASSERT_EQ(c, b) << f.name << " " << tail << " " << n;
      std::fill(b.begin(), b.end(), '#');
    }
    EXPECT_EQ(bn_strncpy(a.data(), tail.c_str(), n), a.data());
    strncpy(b.data(), tail.c_str(), n);
    ASSERT_EQ(a, b) << tail << " " << n;
    std::memcpy(a.data(), head.c_str(), head.size() + 1);
    std::memcpy(b.data(), head.c_str(), head.size() + 1);
    EXPECT_EQ(bn_strcat(a.data(), tail.c_str()), a.data());
    strcat(b.data(), tail.c_str());
    ASSERT_EQ(a, b);
  }
}

// Sizes up to the rep movsb thresholds and past them; every overlap of a buffer with itself
// within ±70 bytes and a few far ones; the bytes around the destination stay as they were.
TEST(CrtStringForms, MovesAndFillsOfEverySizeAndOverlap) {
  std::mt19937 rng(76);
  std::vector<size_t> sizes;
  for (size_t n = 0; n <= 600; n++) sizes.push_back(n);
  // Around each form's threshold for rep movsb and rep stosb (2 KiB, 48 KiB, 1 MiB).
  for (size_t n : {1000u, 2047u, 2048u, 2049u, 4095u, 4096u, 4097u, 10000u, 49151u, 49152u, 49153u, 70000u, 1048577u}) {
    sizes.push_back(n);
  }
  const long shifts[] = {-70, -33, -32, -31, -17, -16, -15, -8, -3, -1, 0, 1, 3, 8, 15, 16, 17, 31, 32, 33, 70, 5000};
  std::vector<uint8_t> buffer((1 << 20) + 6000), expect;
  for (const auto& f : runnable(kMoveForms)) {
    for (size_t n : sizes) {
      for (long shift : shifts) {
        if (n > 4096 && shift % 8 != 0) continue;
        size_t src = 100 + rng() % 40;
        size_t dst = static_cast<size_t>(static_cast<long>(src) + shift);
        size_t used = std::max(src, dst) + n + 64;  // the bytes that may change, and a margin
        if (used > buffer.size()) continue;
        for (size_t i = 0; i < used; i++) buffer[i] = static_cast<uint8_t>(rng());
        expect.assign(buffer.begin(), buffer.begin() + used);
        ASSERT_EQ(f.fn(buffer.data() + dst, buffer.data() + src, n), buffer.data() + dst);
        plain_move(expect.data() + dst, expect.data() + src, n);
        ASSERT_TRUE(std::equal(expect.begin(), expect.end(), buffer.begin())) << f.name << " " << n << " " << shift;
      }
    }
  }
  // Short fills ending at a page that cannot be written, and starting at each place before
  // it: the AVX-512 form stores under a mask where the vector fits in the page, else as the
  // others do.
  GuardedPages pages;
  for (const auto& f : runnable(kFillForms)) {
    for (size_t n = 0; n < 64; n++) {
      for (size_t before = 0; before < 70; before++) {
        char* at = pages.end() - n - before;
        std::memset(at - 64, 0x11, n + before + 64);
        ASSERT_EQ(f.fn(at, 0x5a, n), at);
        for (char* p = at - 64; p < pages.end(); p++) {
          ASSERT_EQ(*p, p >= at && p < at + n ? 0x5a : 0x11) << f.name << " " << n << " " << before;
        }
      }
    }
  }
  for (const auto& f : runnable(kFillForms)) {
    for (size_t n : sizes) {
      for (size_t at : {0u, 1u, 7u, 31u}) {
        std::fill(buffer.begin(), buffer.begin() + n + 64, 0x11);
        expect.assign(buffer.begin(), buffer.begin() + n + 64);
        int value = n % 3 == 0 ? 0 : n % 3 == 1 ? 0x1A5 : -1;
        ASSERT_EQ(f.fn(buffer.data() + at, value, n), buffer.data() + at);
        plain_fill(expect.data() + at, value, n);
        ASSERT_TRUE(std::equal(expect.begin(), expect.end(), buffer.begin())) << f.name << " " << n << " " << at;
      }
    }
  }
}

}  // namespace
