// Time per call (ns) of the library's math functions and glibc's, side by side, on arguments
// in the ranges programs use (and for sin, huge ones), with the ratio ours/glibc.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "crt/math.h"

namespace {

// Length of each argument array and the divisor in best_ns_per_call, so a timed body has to make
// exactly this many calls.
constexpr int kArguments = 4096;

template <typename F>
double best_ns_per_call(F&& f) {
  double best = 1e30, total = 0;
  // At least 5 passes, then on until 0.2 s or 400 passes. At 10 ns a call a pass takes about 41
  // us, so the cap of 400 ends it after some 16 ms; above about 122 ns a call the time limit does.
  for (int i = 0; i < 400 && (i < 5 || total < 0.2); i++) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    best = std::min(best, s);
    total += s;
  }
  return best * 1e9 / kArguments;
}

// The volatile store makes each sum observable; without it the compiler could drop the calls being
// timed.
volatile double gSink;

template <typename Fn>
double time_unary(Fn fn, const std::vector<double>& args) {
  return best_ns_per_call([&] {
    double s = 0;
    for (double x : args) s += fn(x);
    gSink = s;
  });
}

// Indexes both arrays by the length of xs, so ys must be at least as long.
template <typename Fn>
double time_binary(Fn fn, const std::vector<double>& xs, const std::vector<double>& ys) {
  return best_ns_per_call([&] {
    double s = 0;
    for (size_t i = 0; i < xs.size(); i++) s += fn(xs[i], ys[i]);
    gSink = s;
  });
}

// The fixed seed gives the same arguments on each run of the program; hi itself is outside the
// half-open range drawn from.
std::vector<double> uniform(double lo, double hi, unsigned seed) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> d(lo, hi);
  std::vector<double> v(kArguments);
  for (double& x : v) x = d(rng);
  return v;
}

void row(const char* name, double ours, double glibc) {
  std::printf("%-18s %8.1f %8.1f %8.2f\n", name, ours, glibc, ours / glibc);
}

}  // namespace

int main() {
  std::printf("%-18s %8s %8s %8s\n", "ns per call", "bnimage", "glibc", "ratio");
  // The pointer types also select the double overload where the global name has several.
  struct Unary {
    const char* name;
    double (*ours)(double);
    double (*glibc)(double);
    double lo, hi;
  };
  const Unary unary[] = {
      {"exp [-50, 50]", bn_exp, ::exp, -50, 50},          {"exp2 [-50, 50]", bn_exp2, ::exp2, -50, 50},
      {"log (0, 1e6]", bn_log, ::log, 1e-6, 1e6},         {"log2 (0, 1e6]", bn_log2, ::log2, 1e-6, 1e6},
      {"log10 (0, 1e6]", bn_log10, ::log10, 1e-6, 1e6},   {"sin [-10, 10]", bn_sin, ::sin, -10, 10},
      {"sin [-1e22, 1e22]", bn_sin, ::sin, -1e22, 1e22},  {"cos [-10, 10]", bn_cos, ::cos, -10, 10},
      {"tan [-10, 10]", bn_tan, ::tan, -10, 10},          {"asin [-1, 1]", bn_asin, ::asin, -1, 1},
      {"acos [-1, 1]", bn_acos, ::acos, -1, 1},           {"atan [-10, 10]", bn_atan, ::atan, -10, 10},
      {"sinh [-10, 10]", bn_sinh, ::sinh, -10, 10},       {"cosh [-10, 10]", bn_cosh, ::cosh, -10, 10},
      {"tanh [-10, 10]", bn_tanh, ::tanh, -10, 10},       {"cbrt [-1e6, 1e6]", bn_cbrt, ::cbrt, -1e6, 1e6},
      {"sqrt [0, 1e6]", bn_sqrt, ::sqrt, 0, 1e6},         {"floor [-1e6, 1e6]", bn_floor, ::floor, -1e6, 1e6},
  };
  unsigned seed = 1;
  for (const Unary& u : unary) {
    // One array serves both sides, so they are timed on identical inputs.
    std::vector<double> args = uniform(u.lo, u.hi, seed++);
    row(u.name, time_unary(u.ours, args), time_unary(u.glibc, args));
  }
  // Positive bases keep pow real for fractional exponents, and its extremes, near 100^20 = 1e40,
  // stay finite.
  std::vector<double> xs = uniform(0.01, 100, 50), ys = uniform(-20, 20, 51);
  row("pow", time_binary(bn_pow, xs, ys), time_binary(::pow, xs, ys));
  row("atan2", time_binary(bn_atan2, ys, xs), time_binary(::atan2, ys, xs));
  row("hypot", time_binary(bn_hypot, xs, ys), time_binary(::hypot, xs, ys));
  std::vector<double> big = uniform(-1e12, 1e12, 52);
  // Divisors of at least 0.01 are never zero and let quotients reach about 1e14.
  row("fmod 1e12 by ~x", time_binary(bn_fmod, big, xs), time_binary(::fmod, big, xs));
  return 0;
}
