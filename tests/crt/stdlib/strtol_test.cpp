// The strto* integer family, ato* and abs against glibc: value, end pointer and errno, on a
// table and on random texts in random bases.
#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "crt/errno.h"
#include "crt/number.h"
#include "tests/crt/differential.h"

namespace {

using namespace bnformat;

template <typename T>
struct Result {
  T value;
  long used;
  int error;
  bool operator==(const Result& o) const { return value == o.value && used == o.used && error == o.error; }
};

template <typename T>
std::ostream& operator<<(std::ostream& os, const Result<T>& r) {
  return os << r.value << " used " << r.used << " errno " << r.error;
}

template <typename T, typename F>
Result<T> call(F f, const std::string& s, int base, int& error) {
  char* end = nullptr;
  error = 0;
  T v = f(s.c_str(), &end, base);
  return {v, end - s.c_str(), error};
}

// All four functions on one text and base.
void compare(Tally& tally, const std::string& s, int base) {
  auto check = [&](auto a, auto b, const char* name) {
    tally.compared++;
    if (!(a == b)) {
      tally.differ++;
      ADD_FAILURE() << name << "(\"" << s << "\", " << base << "): " << a << " != " << b;
    }
  };
  if (base == 1 || base < 0 || base > 36) {
    // glibc leaves the end pointer alone for a bad base; here it is the start: nothing converted.
    char* end = nullptr;
    bn_errno = 0;
    EXPECT_EQ(bn_strtoull(s.c_str(), &end, base), 0u);
    EXPECT_EQ(end, s.c_str());
    EXPECT_EQ(bn_errno, BN_EINVAL);
    errno = 0;
    EXPECT_EQ(std::strtol(s.c_str(), nullptr, base), 0);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(bn_strtol(s.c_str(), nullptr, base), 0);
    return;
  }
  auto a1 = call<long>(bn_strtol, s, base, bn_errno);
  auto b1 = call<long>(static_cast<long (*)(const char*, char**, int)>(std::strtol), s, base, errno);
  check(a1, b1, "strtol");
  auto a2 = call<unsigned long>(bn_strtoul, s, base, bn_errno);
  auto b2 = call<unsigned long>(static_cast<unsigned long (*)(const char*, char**, int)>(std::strtoul), s, base, errno);
  check(a2, b2, "strtoul");
  auto a3 = call<long long>(bn_strtoll, s, base, bn_errno);
  auto b3 = call<long long>(static_cast<long long (*)(const char*, char**, int)>(std::strtoll), s, base, errno);
  check(a3, b3, "strtoll");
  auto a4 = call<unsigned long long>(bn_strtoull, s, base, bn_errno);
  auto b4 = call<unsigned long long>(static_cast<unsigned long long (*)(const char*, char**, int)>(std::strtoull), s, base, errno);
  check(a4, b4, "strtoull");
}

TEST(Strtol, Table) {
  const std::vector<std::string> texts = {
      "", " ", "+", "-", "0", "-0", "00", "08", "0x", "0X", "0x1f", "0XfF", "0xg", "0x 1", " \t-42abc", "+7",
      "--7", "z", "Zz", "9223372036854775807", "9223372036854775808", "-9223372036854775808",
      "-9223372036854775809", "18446744073709551615", "18446744073709551616", "-18446744073709551615",
      "-18446744073709551616", "99999999999999999999999999", "-1", "0b101", "1_0", "0777", "0x8000000000000000",
      "-0x8000000000000000", "-0x8000000000000001", "\v12"};
  Tally tally{"strtol table"};
  for (const std::string& s : texts) {
    for (int base : {0, 2, 8, 10, 16, 36, 1, -1, 37}) compare(tally, s, base);
  }
}

TEST(Strtol, RandomTextsAndBases) {
  std::mt19937_64 rng(41);
  const char kChars[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFXYZ";
  Tally tally{"strtol random texts"};
  for (long i = 0; i < cases(100000); i++) {
    std::string s(rng() % 3, ' ');
    if (rng() % 3 == 0) s += "+-"[rng() % 2];
    if (rng() % 4 == 0) s += rng() % 2 ? "0x" : "0";
    long n = static_cast<long>(rng() % 25);
    for (long k = 0; k < n; k++) s += kChars[rng() % (sizeof kChars - 1)];
    int base = rng() % 4 == 0 ? 0 : static_cast<int>(2 + rng() % 35);
    compare(tally, s, base);
  }
}

TEST(Strtol, AtoAndAbs) {
  for (const char* s : {"42", "  -17x", "", "2147483648", "-9223372036854775809", "0x10", "1e3", " +3.5e-2"}) {
    EXPECT_EQ(bn_atoi(s), std::atoi(s)) << s;
    EXPECT_EQ(bn_atol(s), std::atol(s)) << s;
    EXPECT_EQ(bn_atoll(s), std::atoll(s)) << s;
    EXPECT_EQ(to_bits(bn_atof(s)), to_bits(std::atof(s))) << s;
  }
  EXPECT_EQ(bn_abs(-5), 5);
  EXPECT_EQ(bn_abs(INT_MAX), INT_MAX);
  EXPECT_EQ(bn_abs(INT_MIN), INT_MIN);  // its magnitude does not fit
  EXPECT_EQ(bn_labs(-LONG_MAX), LONG_MAX);
  EXPECT_EQ(bn_llabs(LLONG_MIN + 1), LLONG_MAX);
  EXPECT_EQ(bn_llabs(7), 7);
}

}  // namespace
