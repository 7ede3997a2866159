// ns per call of the library's formatted output and strtod against glibc's, side by side, on
// the calls Lua makes most: "%.14g" (tostring of a float), "%.17g", "%d", and strtod of what
// they print. Values: ordinary doubles (sums, ratios and measurements of a few digits, over
// 1e-3..1e6), and, to show the cost of range, doubles uniform over all bit patterns. Then the
// texts strtod works hardest on: the exact decimal value of the midpoint between two ordinary
// doubles (every digit needed to see the tie), and long digit strings (100 and 800 digits).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <cstring>
#include <ctime>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "crt/format.h"
#include "crt/number.h"

namespace {

double now() {
  timespec ts;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return ts.tv_sec + ts.tv_nsec * 1e-9;
}

// Best ns per call of each run over rounds of batches of at least 20 ms, the runs taking turns.
std::vector<double> measure(size_t calls, const std::vector<std::function<void()>>& runs) {
  std::vector<double> best(runs.size(), 1e30);
  for (int round = 0; round < 7; round++) {
    for (size_t k = 0; k < runs.size(); k++) {
      long reps = 1;
      double t0, t1;
      for (;;) {
        t0 = now();
        for (long r = 0; r < reps; r++) runs[k]();
        t1 = now();
        if (t1 - t0 >= 0.02) break;
        reps *= 2;
      }
      best[k] = std::min(best[k], (t1 - t0) * 1e9 / (static_cast<double>(calls) * reps));
    }
  }
  return best;
}

std::vector<double> ordinary_values(size_t n) {
  std::mt19937_64 rng(7);
  std::vector<double> v;
  for (size_t i = 0; i < n; i++) {
    double x;
    switch (i % 4) {
      case 0: x = static_cast<double>(rng() % 100000) / 100; break;         // 123.45
      case 1: x = static_cast<double>(rng() % 1000) / 7; break;             // a ratio
      case 2: x = std::ldexp(static_cast<double>(rng() >> 11), -53) * 1e6; break;  // a measurement
      default: x = 0.001 * static_cast<double>(rng() % 1000000) + 0.1; break;
    }
    v.push_back(i % 8 == 3 ? -x : x);
  }
  return v;
}

std::vector<double> any_values(size_t n) {
  std::mt19937_64 rng(8);
  std::vector<double> v;
  while (v.size() < n) {
    uint64_t b = rng();
    double x;
    std::memcpy(&x, &b, 8);
    if (x == x && x - x == 0) v.push_back(x);
  }
  return v;
}

void report(const char* name, size_t calls, const std::function<void()>& ours, const std::function<void()>& glibc) {
  std::vector<double> ns = measure(calls, {ours, glibc});
  std::printf("%-34s %9.1f %9.1f %8.2f\n", name, ns[0], ns[1], ns[0] / ns[1]);
}

}  // namespace

int main() {
  constexpr size_t kN = 1024;
  std::vector<double> ordinary = ordinary_values(kN);
  std::vector<double> any = any_values(kN);
  std::vector<int> ints;
  for (size_t i = 0; i < kN; i++) ints.push_back(static_cast<int>(i * 2654435761u) >> (i % 24));
  char buf[64];
  volatile int sink = 0;

  std::printf("%-34s %9s %9s %8s\n", "ns per call", "bnimage", "glibc", "ratio");
  for (const char* f : {"%.14g", "%.17g"}) {
    for (int set = 0; set < 2; set++) {
      const std::vector<double>& v = set == 0 ? ordinary : any;
      std::string name = std::string(f) + (set == 0 ? " ordinary" : " any bits");
      report(name.c_str(), kN, [&] { for (double x : v) sink += bn_snprintf(buf, sizeof buf, f, x); },
             [&] { for (double x : v) sink += std::snprintf(buf, sizeof buf, f, x); });
    }
  }
  report("%d", kN, [&] { for (int x : ints) sink += bn_snprintf(buf, sizeof buf, "%d", x); },
         [&] { for (int x : ints) sink += std::snprintf(buf, sizeof buf, "%d", x); });
  report("%5.2f", kN, [&] { for (double x : ordinary) sink += bn_snprintf(buf, sizeof buf, "%5.2f", x); },
         [&] { for (double x : ordinary) sink += std::snprintf(buf, sizeof buf, "%5.2f", x); });

  for (const char* f : {"%.14g", "%.17g"}) {
    for (int set = 0; set < 2; set++) {
      std::vector<std::string> texts;
      for (double x : set == 0 ? ordinary : any) {
        std::snprintf(buf, sizeof buf, f, x);
        texts.push_back(buf);
      }
      std::string name = std::string("strtod of ") + f + (set == 0 ? " ordinary" : " any bits");
      volatile double dsink = 0;
      report(name.c_str(), kN, [&] { for (const std::string& t : texts) dsink = dsink + bn_strtod(t.c_str(), nullptr); },
             [&] { for (const std::string& t : texts) dsink = dsink + std::strtod(t.c_str(), nullptr); });
    }
  }
  // Exact midpoints: (d + next) / 2 is exact in a long double, and its %Le with enough digits
  // is the exact value, trailing zeros cut.
  std::vector<std::string> halfway, long100, long800;
  std::mt19937_64 rng(9);
  for (double x : ordinary) {
    long double mid = (static_cast<long double>(std::fabs(x)) + std::nextafter(std::fabs(x), INFINITY)) / 2;
    char text[1200];
    std::snprintf(text, sizeof text, "%.1100Le", mid);
    std::string s = text;
    size_t e = s.find('e');
    std::string mant = s.substr(0, e);
    while (mant.back() == '0') mant.pop_back();
    halfway.push_back(mant + s.substr(e));
    std::string d100 = "0.", d800 = "";
    for (int i = 0; i < 100; i++) d100 += static_cast<char>('0' + rng() % 10);
    for (int i = 0; i < 800; i++) d800 += static_cast<char>('0' + rng() % 10);
    long100.push_back(d100 + "e" + std::to_string(static_cast<int>(rng() % 40) - 20));
    long800.push_back(d800 + "e-" + std::to_string(700 + rng() % 200));
  }
  const std::pair<const char*, const std::vector<std::string>*> hard[] = {
      {"strtod exact halfway", &halfway}, {"strtod 100 digits", &long100}, {"strtod 800 digits", &long800}};
  for (const auto& h : hard) {
    const std::vector<std::string>& texts = *h.second;
    volatile double dsink = 0;
    report(h.first, kN, [&] { for (const std::string& t : texts) dsink = dsink + bn_strtod(t.c_str(), nullptr); },
           [&] { for (const std::string& t : texts) dsink = dsink + std::strtod(t.c_str(), nullptr); });
  }
  return 0;
}
