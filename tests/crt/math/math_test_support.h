// Arguments and measurements for the math tests: random doubles spread the ways the tests
// need, and the error of a result in ulps against an exact value from MPFR.
#pragma once
#include <cstdint>
#include <random>
#include <string>

#ifdef BN_HAVE_MPFR
#include <mpfr.h>
#endif

namespace mathtest {

// The number of arguments a measurement takes: `count` in an optimized build, a twentieth
// under the sanitizers (at least 1000), times BN_MATH_TEST_SCALE when it is set.
int64_t scaled(int64_t count);

class Rng {
 public:
  explicit Rng(uint64_t seed) : engine_(seed) {}
  uint64_t bits() { return engine_(); }
  double unit() { return static_cast<double>(bits() >> 11) * 0x1p-53; }  // [0, 1)
  int64_t between(int64_t lo, int64_t hi) {  // inclusive
    return lo + static_cast<int64_t>(bits() % static_cast<uint64_t>(hi - lo + 1));
  }
  bool coin() { return bits() & 1; }

 private:
  std::mt19937_64 engine_;
};

uint64_t bits_of(double x);
double from_bits(uint64_t b);
uint32_t float_bits(float x);
float float_from_bits(uint32_t b);
// Doubles between lo and hi (0 <= lo <= hi) uniform in their bit patterns: log-uniform in
// magnitude, every binade alike.
double bits_between(Rng& rng, double lo, double hi);
// Uniform in value.
double linear(Rng& rng, double lo, double hi);
double random_sign(Rng& rng, double x);
// x moved n representable doubles up (n < 0: down).
double ulps_away(double x, int64_t n);
// A double's bits, for messages: "0x1.8p+0".
std::string hex(double x);

// The worst error seen over a run of arguments.
struct Worst {
  double ulps = 0;
  double x = 0, y = 0;
  int64_t count = 0;
  int64_t misrounded = 0;  // results other than the correctly rounded one
  void add(double error, bool correctly_rounded, double at_x, double at_y = 0) {
    count++;
    if (!correctly_rounded) misrounded++;
    if (error > ulps) {
      ulps = error;
      x = at_x;
      y = at_y;
    }
  }
};

#ifdef BN_HAVE_MPFR
// An MPFR number of `bits` precision, freed at scope end.
class Exact {
 public:
  explicit Exact(int bits = 128) { mpfr_init2(v_, bits); }
  ~Exact() { mpfr_clear(v_); }
  Exact(const Exact&) = delete;
  Exact& operator=(const Exact&) = delete;
  mpfr_ptr get() { return v_; }

 private:
  mpfr_t v_;
};

// |got - exact| in ulps of the double format at exact's magnitude (2^-1074 below 2^-1022);
// 0 for NaN against NaN and for an infinity the exact value rounds to; 1e9 for a NaN or an
// infinity where the other is not.
double ulp_error(double got, mpfr_srcptr exact);
// The double nearest to exact (subnormals and overflow as IEEE rounding gives them).
double correctly_rounded(mpfr_srcptr exact);
// As above for float.
double ulp_error_float(float got, mpfr_srcptr exact);
float correctly_rounded_float(mpfr_srcptr exact);
#endif

}  // namespace mathtest
