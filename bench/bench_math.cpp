// Time per call (ns) of the library's math functions and glibc's, side by side, on arguments
// in the ranges programs use (and for sin, huge ones), then on the calls a Lua program makes
// (x^2, x^0.5, 2^n, ...), with the ratio ours/glibc. The two sides are timed in turns, each
// keeping its best: on a shared machine both then see the same quiet moments.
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

struct Pair {
  double ours, glibc;
};

template <typename Ours, typename Glibc>
Pair best_ns_per_call(Ours&& ours, Glibc&& glibc) {
  auto seconds = [](auto& f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  };
  double best_ours = 1e30, best_glibc = 1e30, total = 0;
  for (int i = 0; i < 400 && (i < 5 || total < 0.4); i++) {
    double a = seconds(ours), b = seconds(glibc);
    best_ours = std::min(best_ours, a);
    best_glibc = std::min(best_glibc, b);
    total += a + b;
  }
  return {best_ours * 1e9 / kArguments, best_glibc * 1e9 / kArguments};
}

// The volatile store makes each sum observable; without it the compiler could drop the calls being
// timed.
volatile double gSink;

template <typename Fn>
auto unary_loop(Fn fn, const std::vector<double>& args) {
  return [fn, &args] {
    double s = 0;
    for (double x : args) s += fn(x);
    gSink = s;
  };
}

template <typename Fn>
auto binary_loop(Fn fn, const std::vector<double>& xs, const std::vector<double>& ys) {
  return [fn, &xs, &ys] {
    double s = 0;
    for (size_t i = 0; i < xs.size(); i++) s += fn(xs[i], ys[i]);
    gSink = s;
  };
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

std::vector<double> integers(int lo, int hi, unsigned seed) {
  std::mt19937_64 rng(seed);
  std::uniform_int_distribution<int> d(lo, hi);
  std::vector<double> v(kArguments);
  for (double& x : v) x = d(rng);
  return v;
}

std::vector<double> constant(double c) { return std::vector<double>(kArguments, c); }

void row(const char* name, Pair t) { std::printf("%-22s %8.1f %8.1f %8.2f\n", name, t.ours, t.glibc, t.ours / t.glibc); }

}  // namespace

int main() {
  std::printf("%-22s %8s %8s %8s\n", "ns per call", "bnimage", "glibc", "ratio");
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
      {"log near 1 [0.5, 2]", bn_log, ::log, 0.5, 2},     {"asin [-0.5, 0.5]", bn_asin, ::asin, -0.5, 0.5},
      {"asin [0.5, 1]", bn_asin, ::asin, 0.5, 1},         {"acos [-0.5, 0.5]", bn_acos, ::acos, -0.5, 0.5},
      {"acos [0.5, 1]", bn_acos, ::acos, 0.5, 1},
  };
  unsigned seed = 1;
  for (const Unary& u : unary) {
    std::vector<double> args = uniform(u.lo, u.hi, seed++);
    row(u.name, best_ns_per_call(unary_loop(u.ours, args), unary_loop(u.glibc, args)));
  }
  std::vector<double> xs = uniform(0.01, 100, 50), ys = uniform(-20, 20, 51);
  row("pow", best_ns_per_call(binary_loop(bn_pow, xs, ys), binary_loop(::pow, xs, ys)));
  row("atan2", best_ns_per_call(binary_loop(bn_atan2, ys, xs), binary_loop(::atan2, ys, xs)));
  row("hypot", best_ns_per_call(binary_loop(bn_hypot, xs, ys), binary_loop(::hypot, xs, ys)));
  std::vector<double> big = uniform(-1e12, 1e12, 52);
  row("fmod 1e12 by ~x", best_ns_per_call(binary_loop(bn_fmod, big, xs), binary_loop(::fmod, big, xs)));

  // What Lua's ^ and math library ask for: squares and cubes, square roots by ^0.5, powers of
  // two and ten, small integer powers of negative numbers, exp and log of moderate numbers.
  std::printf("Lua-like calls\n");
  std::vector<double> two = constant(2), half = constant(0.5), ten = constant(10);
  std::vector<double> small = integers(2, 4, 53), n = integers(-30, 30, 54), negative = uniform(-10, -0.1, 55);
  row("x^2..x^4", best_ns_per_call(binary_loop(bn_pow, xs, small), binary_loop(::pow, xs, small)));
  row("x^0.5", best_ns_per_call(binary_loop(bn_pow, xs, half), binary_loop(::pow, xs, half)));
  row("2^n", best_ns_per_call(binary_loop(bn_pow, two, n), binary_loop(::pow, two, n)));
  row("10^n", best_ns_per_call(binary_loop(bn_pow, ten, n), binary_loop(::pow, ten, n)));
  row("(-x)^n", best_ns_per_call(binary_loop(bn_pow, negative, n), binary_loop(::pow, negative, n)));
  std::vector<double> moderate = uniform(-5, 5, 56), positive = uniform(1, 1000, 57);
  row("exp [-5, 5]", best_ns_per_call(unary_loop(bn_exp, moderate), unary_loop(::exp, moderate)));
  row("log [1, 1000]", best_ns_per_call(unary_loop(bn_log, positive), unary_loop(::log, positive)));
  row("sin [-5, 5]", best_ns_per_call(unary_loop(bn_sin, moderate), unary_loop(::sin, moderate)));
  std::vector<double> lua_mod = uniform(-1000, 1000, 58), divisors = uniform(1, 10, 59);
  row("fmod [-1e3, 1e3] by [1, 10]", best_ns_per_call(binary_loop(bn_fmod, lua_mod, divisors), binary_loop(::fmod, lua_mod, divisors)));
  return 0;
}
