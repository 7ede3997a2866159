// bn_strtof against glibc's strtof on the same text: the value's bits, the end pointer and
// errno. Words and edges of the float range, random decimal texts, exact midpoints between
// floats with the texts just beside them (where a double rounded again to float goes wrong),
// and hexadecimal floats.
#include <cfenv>
#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include "crt/errno.h"
#include "crt/number.h"
#include "tests/crt/differential.h"

namespace {

using namespace bnformat;

struct Conversion {
  uint32_t bits;
  long used;
  int error;
  bool operator==(const Conversion& o) const { return bits == o.bits && used == o.used && error == o.error; }
};

std::ostream& operator<<(std::ostream& os, const Conversion& c) {
  float f;
  std::memcpy(&f, &c.bits, 4);
  return os << std::hexfloat << f << " used " << c.used << " errno " << c.error;
}

Conversion ours(const std::string& s) {
  char* end;
  bn_errno = 0;
  float v = bn_strtof(s.c_str(), &end);
  uint32_t b;
  std::memcpy(&b, &v, 4);
  return {b, end - s.c_str(), bn_errno};
}

Conversion theirs(const std::string& s) {
  char* end;
  errno = 0;
  float v = std::strtof(s.c_str(), &end);
  uint32_t b;
  std::memcpy(&b, &v, 4);
  return {b, end - s.c_str(), errno};
}

void compare(Tally& tally, const std::string& s) {
  Conversion a = ours(s), b = theirs(s);
  tally.compared++;
  if (!(a == b)) {
    tally.differ++;
    ADD_FAILURE() << '"' << (s.size() > 120 ? s.substr(0, 120) + "..." : s) << "\": " << a << " != " << b;
  }
}

TEST(Strtof, WordsPrefixesAndEdges) {
  const std::vector<std::string> texts = {
      "", " ", ".", "-", "e5", "1e", "1e+x", ".5", "5.", "0x", "0x.p1", "0x1p", " \t42", "inf", "-INFINITY", "infinit",
      "nan", "-nan(123)", "nan(0x7fffff)", "nan(0xffffffff)", "nan(x y)", "0", "-0", "0e99999999999", "1e99999999999",
      "1e-99999999999", "3.4028234e38", "3.4028235e38", "3.40282356e38", "3.4028236e38",
      "3.40282356779733661637539395458142568447e38", "3.40282356779733661637539395458142568448e38",
      "3.40282356779733661637539395458142568449e38", "1e39", "1.17549435e-38", "1.1754942e-38", "1.17549421e-38",
      "1.1754943508222875e-38", "1.1754942807573643e-38", "1.4e-45", "1.401298464324817e-45", "7.006492321624085e-46",
      "7.006492321624086e-46", "7e-46", "1e-46", "1e-50", "16777217", "16777216.5", "16777217.000000001",
      "33554435", "0.1", "3.14159265358979", "1e10", "1e11", "123456789e-20", "0x1p-149", "0x1p-150",
      "0x1.000002p-150", "0x1.fffffep-127", "0x1.ffffffp-127", "0x1.fffffe8p-127", "0x1.fffffep127",
      "0x1.fffffefp127", "0x1.ffffffp127", "0x1p128", "0x123456789abcdef0123p0", "0x1.0000010000000001p0",
      "0x1.000001p0", "0x1.000003p0"};
  Tally tally{"strtof edge texts"};
  for (const std::string& s : texts) compare(tally, s);
}

std::string random_digits(std::mt19937_64& rng, long n) {
  std::string s;
  for (long i = 0; i < n; i++) s += static_cast<char>('0' + rng() % 10);
  return s;
}

TEST(Strtof, RandomDecimalTexts) {
  std::mt19937_64 rng(61);
  Tally tally{"strtof random decimal texts"};
  for (long i = 0; i < cases(300000); i++) {
    long n = i % 8 == 0 ? 1 + rng() % 8 : i % 8 == 1 ? 30 + rng() % 200 : 6 + rng() % 14;
    std::string s = random_digits(rng, n);
    if (rng() % 2) s.insert(rng() % (s.size() + 1), ".");
    int exp10 = static_cast<int>(rng() % 100) - 55 - (n > 30 ? static_cast<int>(n) / 2 : 0);
    s += "e" + std::to_string(exp10);
    if (rng() % 4 == 0) s = "-" + s;
    compare(tally, s);
  }
}

// The exact decimal text of a double (a float midpoint has 25 bits: exact as a double).
std::string exact_text(double v) {
  char buf[1200];
  std::snprintf(buf, sizeof buf, "%.1000e", v);
  std::string s = buf;
  size_t e = s.find('e');
  std::string mant = s.substr(0, e), exp = s.substr(e);
  while (mant.back() == '0') mant.pop_back();
  return mant + exp;
}

TEST(Strtof, MidpointsAndTheirNeighbours) {
  std::mt19937 rng(62);
  Tally tally{"strtof midpoints"};
  std::vector<float> bases = {FLT_MAX, FLT_MIN, 1e-45f, FLT_MIN - 1e-45f, 1.0f, 16777216.0f};
  for (long i = 0; i < cases(30000); i++) {
    uint32_t b = rng() >> 1;
    float f;
    std::memcpy(&f, &b, 4);
    if (std::isfinite(f)) bases.push_back(f);
  }
  for (float f : bases) {
    double next = f == FLT_MAX ? std::ldexp(1.0, 128) : static_cast<double>(std::nextafter(f, INFINITY));
    double mid = (static_cast<double>(f) + next) / 2;
    std::string m = exact_text(mid);
    size_t e = m.find('e');
    std::string mant = m.substr(0, e), exp = m.substr(e);
    compare(tally, m);
    // Above and below the midpoint by less than a double can tell: rounding through double
    // would make both a tie.
    compare(tally, mant + "000000000000000000000001" + exp);
    if (mant.back() == '5') {
      std::string below = mant;
      below.back() = '4';
      compare(tally, below + "99999999999999999999999" + exp);
    }
  }
}

// Hex texts of at most 16 significant digits are exact as long doubles; the processor's
// conversion to float then rounds once, and its underflow flag is C's underflow.
Conversion processor(const std::string& s) {
  char* end;
  long double exact = std::strtold(s.c_str(), &end);
  std::feclearexcept(FE_ALL_EXCEPT);
  volatile float v = static_cast<float>(exact);
  bool range = std::fetestexcept(FE_UNDERFLOW | FE_OVERFLOW) != 0;
  float f = v;
  uint32_t b;
  std::memcpy(&b, &f, 4);
  return {b, end - s.c_str(), range ? ERANGE : 0};
}

TEST(Strtof, RandomHexTexts) {
  std::mt19937_64 rng(63);
  Tally tally{"strtof random hex texts"};
  long glibc_wrong = 0;
  const char kHex[] = "0123456789abcdef";
  for (long i = 0; i < cases(200000); i++) {
    std::string s = "0x";
    long n = 1 + static_cast<long>(rng() % 16);
    for (long k = 0; k < n; k++) s += kHex[rng() % 16];
    if (rng() % 2) s.insert(2 + rng() % (s.size() - 1), ".");
    if (rng() % 8) s += "p" + std::to_string(static_cast<int>(rng() % 340) - 190);
    // glibc's strtof loses bits of hex input below FLT_MIN (a wrong value or a missed
    // underflow): the processor, rounding the exact value once, is the reference.
    Conversion a = ours(s), r = processor(s);
    tally.compared++;
    if (!(theirs(s) == r)) glibc_wrong++;
    if (!(a == r)) {
      tally.differ++;
      ADD_FAILURE() << s << ": " << a << " != " << r << " (the processor's rounding)";
    }
  }
  std::printf("[ strtof hex texts: %ld where glibc is wrong (checked against the processor) ]\n", glibc_wrong);
  // Beyond 16 digits, glibc above FLT_MIN.
  for (const char* t : {"0x1.0000010000000000000001p0", "0x1.fffffe0000000000000001p127", "0x123456789abcdef0123456p-40"}) {
    compare(tally, t);
  }
}

}  // namespace
