// bn_strtod against glibc's strtod on the same text: the value's bits, the end pointer and
// errno. Special words and malformed prefixes, random decimal texts of every length, exact
// midpoints between doubles and the texts just beside them, overflow and underflow edges,
// inputs of thousands of digits, and hexadecimal floats.
#include <cctype>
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
  uint64_t bits;
  long used;
  int error;
  bool operator==(const Conversion& o) const { return bits == o.bits && used == o.used && error == o.error; }
};

std::ostream& operator<<(std::ostream& os, const Conversion& c) {
  return os << std::hexfloat << from_bits(c.bits) << " used " << c.used << " errno " << c.error;
}

Conversion ours_strtod(const std::string& s) {
  char* end;
  bn_errno = 0;
  double v = bn_strtod(s.c_str(), &end);
  return {to_bits(v), end - s.c_str(), bn_errno};
}

Conversion glibc_strtod(const std::string& s) {
  char* end;
  errno = 0;
  double v = std::strtod(s.c_str(), &end);
  return {to_bits(v), end - s.c_str(), errno};
}

void compare(Tally& tally, const std::string& s) {
  Conversion a = ours_strtod(s), b = glibc_strtod(s);
  tally.compared++;
  if (!(a == b)) {
    tally.differ++;
    ADD_FAILURE() << '"' << (s.size() > 120 ? s.substr(0, 120) + "..." : s) << "\": " << a << " != " << b;
  }
}

TEST(Strtod, WordsPrefixesAndEdges) {
  const std::vector<std::string> texts = {
      "", " ", ".", "+", "-", "+.", "e5", "1e", "1e+", "1e-", "1e+x", "1.e5", ".5", "-.5e-1", "5.", "0x", "0X",
      "0x.", "0x.p1", "0xp1", "0x1p", "0x1p+", "0x1.8p1", "0X1.8P-1", "-0x.8", "0x1.", "0xg", " \t\n\v\f\r42",
      "\x1c" "1", "inf", "-INF", "infinity", "InFiNiTy", "infinit", "infx", "nan", "-NaN", "nan(", "nan()",
      "nan(123)", "nan(0x7ff)", "nan(abc_9)", "nan(-1)", "nan(1 2)", "nan(0x8000000000000)", "nan(99999999999999999999)",
      "nanx", "0", "-0", "+0.0e0", "00000", "0.000", "0e99999999999999999999", "1e99999999999999999999",
      "1e-99999999999999999999", "1e0000000000000000000000000000005", "1e308", "1e309", "-1e309", "1e-324",
      "2e-324", "2.4703282292062327e-324", "2.4703282292062328e-324", "4.9406564584124654e-324",
      "2.2250738585072009e-308", "2.2250738585072011e-308", "2.2250738585072012e-308",
      "2.2250738585072014e-308", "1.7976931348623157e308", "1.7976931348623158e308",
      "1.797693134862315807937289714053e308", "1.7976931348623159e308", "9007199254740993",
      "9007199254740992.5", "9007199254740993.0000000001", "1e23", "8.98846567431158e307", "123456789012345678901234567890",
      "0.1", "3.14159", "1_000", "12abc", "1.5e3.2", "--1", "+-1", "0x1p-1074", "0x1p-1075", "0x1.0000000000001p-1075",
      "0x1p-1076", "0x1.fffffffffffffp-1023", "0x1.fffffffffffff8p-1023", "0x1.fffffffffffff7p-1023",
      "0x1.fffffffffffffp1023", "0x1.fffffffffffff8p1023", "0x1.fffffffffffff7ffffp1023", "0x1p1024",
      "0x123456789abcdef0123p0", "0x0.00000000000000000000001p0", "0x1p99999999999999999999",
      "0x1p-99999999999999999999", "0x0p99999999999999999999"};
  Tally tally{"strtod edge texts"};
  for (const std::string& s : texts) compare(tally, s);
}

std::string random_digits(std::mt19937_64& rng, long n) {
  std::string s;
  for (long i = 0; i < n; i++) s += static_cast<char>('0' + rng() % 10);
  return s;
}

TEST(Strtod, RandomDecimalTexts) {
  std::mt19937_64 rng(31);
  Tally tally{"strtod random decimal texts"};
  for (long i = 0; i < cases(600000); i++) {
    long n;
    switch (i % 8) {
      case 0: n = 1 + rng() % 8; break;
      case 1: n = 100 + rng() % 800; break;
      default: n = 15 + rng() % 6; break;  // 15 to 20 digits: the estimate's hard range
    }
    std::string s = random_digits(rng, n);
    if (rng() % 2) s.insert(rng() % (s.size() + 1), ".");
    if (rng() % 8 == 0) s = std::string(rng() % 30, '0') + s;
    int exp10 = static_cast<int>(rng() % 720) - 360 - (n > 100 ? static_cast<int>(n) : 0);
    s += (rng() % 2 ? "e" : "E") + std::to_string(exp10);
    if (rng() % 4 == 0) s = (rng() % 2 ? "-" : "+") + s;
    compare(tally, s);
  }
}

// The exact decimal text of a long double (enough digits for any midpoint), without its
// trailing zeros.
std::string exact_text(long double v) {
  std::vector<char> buf(2000);
  std::snprintf(buf.data(), buf.size(), "%.1100Le", v);
  std::string s = buf.data();
  size_t e = s.find('e');
  std::string mant = s.substr(0, e), exp = s.substr(e);
  while (mant.back() == '0') mant.pop_back();
  return mant + exp;
}

TEST(Strtod, MidpointsAndTheirNeighbours) {
  std::mt19937_64 rng(32);
  Tally tally{"strtod midpoints"};
  std::vector<double> bases = {DBL_MAX, DBL_MIN, 5e-324, DBL_MIN - 5e-324, 1.0, 9007199254740992.0};
  for (long i = 0; i < cases(30000); i++) {
    double d = i % 2 ? from_bits(rng() >> 1) : std::ldexp(static_cast<double>(rng() >> 11), static_cast<int>(rng() % 2100) - 1126);
    if (std::isfinite(d)) bases.push_back(d);
  }
  for (double d : bases) {
    long double next = d == DBL_MAX ? std::ldexp(1.0L, 1024) : static_cast<long double>(std::nextafter(d, INFINITY));
    long double mid = (static_cast<long double>(d) + next) / 2;  // exact: 54 bits
    std::string m = exact_text(mid);
    size_t e = m.find('e');
    std::string mant = m.substr(0, e), exp = m.substr(e);
    compare(tally, m);
    compare(tally, mant + "0000000000000000000001" + exp);  // just above
    std::string below = mant;
    // The last digit of a midpoint is 5: 4 followed by nines is just below.
    if (below.back() == '5') {
      below.back() = '4';
      compare(tally, below + "99999999999999999999" + exp);
    }
    // Digits past the 800th: a non-zero one far out decides a tie.
    std::string far = mant + std::string(1500, '0') + "1" + exp;
    compare(tally, far);
  }
}

TEST(Strtod, LongInputs) {
  Tally tally{"strtod long inputs"};
  compare(tally, "0." + std::string(5000, '0') + "1e5001");
  compare(tally, "1" + std::string(3000, '0') + "e-3000");
  compare(tally, std::string(4000, '0') + "3.25");
  compare(tally, "." + std::string(400, '0') + "2470328229206232720882538e-2");
  compare(tally, std::string(400, '9') + "e-92");
  compare(tally, std::string(310, '9'));
  compare(tally, "1" + std::string(308, '0'));
  compare(tally, "1" + std::string(309, '0'));
  std::mt19937_64 rng(33);
  for (int i = 0; i < 40; i++) compare(tally, random_digits(rng, 5000 + static_cast<long>(rng() % 5000)) + "e-" + std::to_string(5000 + rng() % 5300));
}

// Hex texts of at most 16 significant digits are exact as long doubles; the processor's
// conversion to double then rounds once, and its underflow flag is C's underflow.
Conversion processor_strtod(const std::string& s) {
  char* end;
  long double exact = std::strtold(s.c_str(), &end);
  std::feclearexcept(FE_ALL_EXCEPT);
  volatile double v = static_cast<double>(exact);
  bool range = std::fetestexcept(FE_UNDERFLOW | FE_OVERFLOW) != 0;
  return {to_bits(v), end - s.c_str(), range ? ERANGE : 0};
}

int significant_hex_digits(const std::string& s) {
  int n = 0;
  for (size_t i = 2; i < s.size() && std::isxdigit(static_cast<unsigned char>(s[i])) | (s[i] == '.'); i++) {
    if (s[i] != '.' && (n > 0 || s[i] != '0')) n++;
  }
  return n;
}

TEST(Strtod, RandomHexTexts) {
  std::mt19937_64 rng(34);
  Tally tally{"strtod random hex texts"};
  long glibc_wrong = 0;
  long glibc_unchecked = 0;
  const char kHex[] = "0123456789abcdefABCDEF";
  for (long i = 0; i < cases(300000); i++) {
    std::string s = rng() % 2 ? "0x" : "0X";
    long n = 1 + static_cast<long>(rng() % (i % 10 == 0 ? 60 : 18));
    std::string digits;
    for (long k = 0; k < n; k++) digits += kHex[rng() % 22];
    if (rng() % 2) digits.insert(rng() % (digits.size() + 1), ".");
    s += digits;
    if (rng() % 8) s += (rng() % 2 ? "p" : "P") + std::to_string(static_cast<int>(rng() % 2300) - 1150);
    Conversion a = ours_strtod(s), b = glibc_strtod(s);
    tally.compared++;
    if (significant_hex_digits(s) <= 16) {
      Conversion r = processor_strtod(s);
      if (!(a == r)) ADD_FAILURE() << s << ": " << a << " != " << r << " (the processor's rounding)";
      // glibc drops a set bit past the 53rd when the result lies just below DBL_MIN (its
      // shift-by-one path), so it misses the underflow or even rounds the wrong way there.
      if (!(b == r)) glibc_wrong++;
      if (!(a == r)) tally.differ++;
    } else if (!(a == b)) {
      double v = std::fabs(from_bits(b.bits));
      if (v >= DBL_MIN / 2 && v <= DBL_MIN) {
        glibc_unchecked++;
      } else {
        tally.differ++;
        ADD_FAILURE() << s << ": " << a << " != " << b;
      }
    }
  }
  std::printf("[ hex texts: %ld where glibc is wrong (checked against the processor), %ld differing from glibc just below DBL_MIN with too many digits for that check ]\n", glibc_wrong, glibc_unchecked);
}

}  // namespace

namespace {

// Values worked out by hand, where glibc is wrong: 0x20000000000003p-1076 is 2^51 + 3/4 units
// of 2^-1074, so it rounds up, and inexact below DBL_MIN it underflows (glibc: 2^51, no ERANGE).
TEST(Strtod, HexJustBelowDblMinRoundsOnEveryBit) {
  Conversion c = ours_strtod("0x20000000000003p-1076");
  EXPECT_EQ(c.bits, 0x0008000000000001u);
  EXPECT_EQ(c.error, BN_ERANGE);
  c = ours_strtod("0x2B99CF7DB0F62Dp-1076");
  EXPECT_EQ(c.bits, 0x000ae673df6c3d8bu);
  EXPECT_EQ(c.error, BN_ERANGE);
  c = ours_strtod("0x1fffffffffffffp-1075");  // 2^-1022 less 2^-1075: rounds to DBL_MIN, still tiny
  EXPECT_EQ(c.bits, 0x0010000000000000u);
  EXPECT_EQ(c.error, BN_ERANGE);
  c = ours_strtod("0x3fffffffffffffp-1076");  // less 2^-1076 only: reaches DBL_MIN at 53 bits, not tiny
  EXPECT_EQ(c.bits, 0x0010000000000000u);
  EXPECT_EQ(c.error, 0);
}

}  // namespace
