// The floating conversions against glibc, which rounds correctly: edge values, ties and
// carries, millions of random doubles over all bit patterns and over magnitudes with random
// flags, widths and precisions, x87 long doubles, and %.17g round trips through bn_strtod.
#include <cmath>
#include <cfloat>
#include <string>
#include <vector>

#include "crt/number.h"
#include "tests/crt/differential.h"

namespace {

using namespace bnformat;

// "%[flags][width][.precision][L]conv"
std::string directive(const std::string& flags, int width, int precision, bool long_double, char conv) {
  std::string f = "%" + flags;
  if (width >= 0) f += std::to_string(width);
  if (precision >= 0) f += "." + std::to_string(precision);
  if (long_double) f += "L";
  return f + conv;
}

struct RandomDirective {
  std::string flags;
  int width;
  int precision;
  char conv;
};

RandomDirective random_directive(std::mt19937_64& rng) {
  static const char kConvs[] = "eEfFgGaA";
  RandomDirective d;
  for (char flag : std::string("-+ #0")) {
    if (rng() % 4 == 0) d.flags += flag;
  }
  d.width = rng() % 3 == 0 ? static_cast<int>(rng() % 40) : -1;
  switch (rng() % 8) {
    case 0: d.precision = -1; break;
    case 1: d.precision = static_cast<int>(rng() % 120); break;
    default: d.precision = static_cast<int>(rng() % 61); break;
  }
  d.conv = kConvs[rng() % 8];
  return d;
}

// glibc's %#g keeps the precision of the f style it first chose when rounding carries the value
// into one more integer digit than the precision allows (999999.5 at %#g gives "1.e+06"); C
// asks for the e style with precision P - 1 ("1.00000e+06"). Such cases are checked against
// glibc's own %#e with that precision.
bool glibc_alt_g_carry(const RandomDirective& d, double v) {
  if ((d.conv | 0x20) != 'g' || d.flags.find('#') == std::string::npos || v == 0 || !std::isfinite(v)) return false;
  int p = d.precision < 0 ? 6 : d.precision == 0 ? 1 : d.precision;
  static char buf[4096];
  std::snprintf(buf, sizeof buf, "%.*e", p - 1, v);
  int x = std::atoi(std::strchr(buf, 'e') + 1);
  std::snprintf(buf, sizeof buf, "%.40e", v);
  int k = std::atoi(std::strchr(buf, 'e') + 1);
  return x == p && k == p - 1;
}

template <typename T>
void check_same(Tally& tally, const std::string& f, const Output& a, const Output& b, T v) {
  tally.compared++;
  if (!(a == b)) {
    tally.differ++;
    ADD_FAILURE() << f << " of " << std::hexfloat << v << ": " << a << " != " << b;
  }
}

void compare_double(Tally& tally, const RandomDirective& d, double v) {
  std::string f = directive(d.flags, d.width, d.precision, false, d.conv);
  std::string expect_format = f;
  if (glibc_alt_g_carry(d, v)) {
    int p = d.precision < 0 ? 6 : d.precision == 0 ? 1 : d.precision;
    expect_format = directive(d.flags, d.width, p - 1, false, d.conv == 'g' ? 'e' : 'E');
  }
  check_same(tally, f, ours(f.c_str(), v), glibc(expect_format.c_str(), v), v);
}

TEST(FormatFloat, EdgeValuesEveryConversion) {
  const std::vector<double> values = {
      0.0, -0.0, 1.0, -1.0, 0.5, 0.125, 0.375, 2.5, 3.5, 9.5, 0.05, 9.999, 99.995, 999999.5,
      9999995.0, 0.0001, 0.00001, 1e-5, 123456789.0, 1e15, 1e16, 1e17, 1e21, 1e22, 1e23, 0.1, 0.2,
      1.0 / 3, 2.0 / 3, M_PI, 5e-324, 1e-323, DBL_MIN, DBL_MIN * (1 - DBL_EPSILON), DBL_MAX, -DBL_MAX,
      DBL_EPSILON, 9007199254740993.0, 4503599627370496.5, 0x1.fffffffffffffp0, 0x1.8p0, 0x1.08p0,
      0x1.f8p0, HUGE_VAL, -HUGE_VAL, NAN, -NAN, from_bits(0x7ff0000000000001u), from_bits(0xfff8000000000123u)};
  const std::vector<std::string> flag_sets = {"", "-", "+", " ", "#", "0", "+0", "-#", " 0#", "+-"};
  const std::vector<int> precisions = {-1, 0, 1, 2, 3, 5, 6, 13, 14, 16, 17, 20, 30, 60, 99, 120, 400, 1100};
  Tally tally{"edge values"};
  for (double v : values) {
    for (char conv : std::string("eEfFgGaA")) {
      for (int precision : precisions) {
        for (const std::string& flags : flag_sets) {
          for (int width : {-1, 12}) compare_double(tally, {flags, width, precision, conv}, v);
        }
      }
    }
  }
}

// Ties on the exact binary value round to the even digit; carries run through nines.
TEST(FormatFloat, TiesAndCarries) {
  struct Case {
    const char* format;
    double value;
    const char* text;
  };
  const Case cases[] = {
      {"%.2f", 0.125, "0.12"},   {"%.2f", 0.375, "0.38"},       {"%.0f", 2.5, "2"},
      {"%.0f", 3.5, "4"},        {"%.0f", 0.5, "0"},            {"%.0e", 9.5, "1e+01"},
      {"%.0e", 8.5, "8e+00"},    {"%.2f", 9.999, "10.00"},      {"%.3g", 9.9996, "10"},
      {"%.1f", 0.05, "0.1"},     {"%.1f", 0.25, "0.2"},         {"%.2e", 999.5, "1.00e+03"},
      {"%g", 999999.5, "1e+06"}, {"%g", 0.0001, "0.0001"},      {"%g", 0.00001, "1e-05"},
      {"%.0a", 1.5, "0x2p+0"},   {"%.0a", 2.5, "0x1p+1"},       {"%.1a", 0x1.ffp0, "0x2.0p+0"},
      {"%a", 5e-324, "0x0.0000000000001p-1022"},                {"%.17g", 0.1, "0.10000000000000001"},
      {"%#g", 999999.5, "1.00000e+06"},  // C's e style; glibc prints "1.e+06"
  };
  for (const Case& c : cases) EXPECT_EQ(ours(c.format, c.value).text, c.text) << c.format << " " << c.value;
}

TEST(FormatFloat, RandomBitPatterns) {
  std::mt19937_64 rng(11);
  Tally tally{"random double bit patterns"};
  for (long i = 0; i < cases(1500000); i++) compare_double(tally, random_directive(rng), from_bits(rng()));
}

TEST(FormatFloat, RandomMagnitudes) {
  // Uniform in the exponent, so every scale of the digit generator is reached alike; half of
  // them with short significands, whose exact digits end early and tie more often.
  std::mt19937_64 rng(12);
  Tally tally{"random double magnitudes"};
  for (long i = 0; i < cases(1500000); i++) {
    uint64_t m = rng() >> 11;
    if (i % 2 == 0) m >>= rng() % 52;
    double v = std::ldexp(static_cast<double>(m), static_cast<int>(rng() % 2140) - 1100);
    compare_double(tally, random_directive(rng), (rng() & 1) ? -v : v);
  }
}

TEST(FormatFloat, LuaFormats) {
  std::mt19937_64 rng(13);
  Tally tally{"%.14g and %.17g"};
  for (long i = 0; i < cases(1000000); i++) {
    double v = i % 2 ? from_bits(rng()) : std::ldexp(static_cast<double>(rng() >> 11), static_cast<int>(rng() % 120) - 80);
    for (int p : {14, 17}) compare_double(tally, {"", -1, p, 'g'}, v);
  }
}

long double long_double_from(uint64_t mantissa, uint16_t sign_exponent) {
  long double v = 0;
  unsigned char bytes[sizeof v] = {};
  std::memcpy(bytes, &mantissa, 8);
  std::memcpy(bytes + 8, &sign_exponent, 2);
  std::memcpy(&v, bytes, sizeof v);
  return v;
}

void compare_long_double(Tally& tally, const RandomDirective& d, long double v) {
  std::string f = directive(d.flags, d.width, d.precision, true, d.conv);
  check_same(tally, f, ours(f.c_str(), v), glibc(f.c_str(), v), v);
}

TEST(FormatFloat, LongDoubles) {
  std::mt19937_64 rng(14);
  Tally tally{"long doubles"};
  const long double edges[] = {0.0L, -0.0L, 1.0L, 0.1L, 2.5L, LDBL_MAX, -LDBL_MAX, LDBL_MIN, LDBL_TRUE_MIN,
                               LDBL_MIN / 3, 0x1.ffffp0L, 1e4000L, 1e-4000L, HUGE_VALL, NAN};
  for (long double v : edges) {
    for (char conv : std::string("eEfFgGaA")) {
      for (int p : {-1, 0, 3, 17, 21, 60}) compare_long_double(tally, {"", -1, p, conv}, v);
    }
  }
  for (long i = 0; i < cases(50000); i++) {
    uint16_t se = static_cast<uint16_t>(rng());
    // Normal numbers over the whole range, a few subnormals (exponent field 0).
    bool subnormal = rng() % 16 == 0;
    uint64_t m = rng();
    if (subnormal) se &= 0x8000, m >>= 1 + rng() % 63;  // no integer bit: a true subnormal
    else if ((se & 0x7fff) == 0x7fff || (se & 0x7fff) == 0) se ^= 1, m |= uint64_t{1} << 63;
    else m |= uint64_t{1} << 63;
    RandomDirective d = random_directive(rng);
    if ((d.conv | 0x20) == 'f' && (se & 0x7fff) > 16383 + 200) d.conv = d.conv == 'f' ? 'e' : 'E';  // keep runs short
    compare_long_double(tally, d, long_double_from(m, se));
  }
}

// Encodings the processor does not make: NaN, as glibc prints them.
TEST(FormatFloat, InvalidLongDoubleEncodingsPrintAsNan) {
  EXPECT_EQ(ours("%Lf", long_double_from(0x4000000000000000u, 0x3fff)).text, "nan");   // unnormal
  EXPECT_EQ(ours("%Le", long_double_from(0x4000000000000000u, 0x7fff)).text, "nan");   // pseudo-NaN
  EXPECT_EQ(ours("%Lg", long_double_from(0, 0xffff)).text, "-nan");                    // pseudo-infinity
}

TEST(FormatFloat, FullExpansions) {
  // Every digit of the longest expansions: DBL_MAX, the smallest subnormal, LDBL_MAX.
  for (const char* f : {"%.0f", "%.1100f", "%.800e", "%.1074a"}) {
    for (double v : {DBL_MAX, 5e-324, DBL_MIN, 1.0 / 3}) EXPECT_EQ(ours(f, v), glibc(f, v)) << f << " " << v;
  }
  EXPECT_EQ(ours("%.0Lf", LDBL_MAX), glibc("%.0Lf", LDBL_MAX));
  EXPECT_EQ(ours("%.5000Le", LDBL_TRUE_MIN), glibc("%.5000Le", LDBL_TRUE_MIN));
}

TEST(FormatFloat, ShortestRoundTripThroughStrtod) {
  std::mt19937_64 rng(15);
  long compared = 0;
  for (long i = 0; i < cases(1000000); i++) {
    double v = from_bits(rng());
    if (!std::isfinite(v)) continue;
    char buf[40];
    bn_snprintf(buf, sizeof buf, "%.17g", v);
    char* end;
    double back = bn_strtod(buf, &end);
    ASSERT_EQ(to_bits(back), to_bits(v)) << buf;
    ASSERT_EQ(*end, 0) << buf;
    compared++;
  }
  std::printf("[ %%.17g round trips: %ld ]\n", compared);
}

}  // namespace
