// Quotient and remainder in one call, as C's / and % give them (the quotient truncated toward
// zero). The quotient of the most negative value by -1 does not fit; it comes back as the
// processor's two's complement arithmetic gives it, the remainder 0, instead of a trap.
#include "crt/number.h"

namespace {

template <typename Result, typename T, typename U>
Result divide(T numerator, T denominator) {
  if (denominator == -1) {
    // -numerator in unsigned arithmetic: defined for every value.
    return Result{static_cast<T>(0 - static_cast<U>(numerator)), 0};
  }
  return Result{static_cast<T>(numerator / denominator), static_cast<T>(numerator % denominator)};
}

}  // namespace

extern "C" bn_div_t bn_div(int n, int d) { return divide<bn_div_t, int, unsigned>(n, d); }
extern "C" bn_ldiv_t bn_ldiv(long n, long d) { return divide<bn_ldiv_t, long, unsigned long>(n, d); }
extern "C" bn_lldiv_t bn_lldiv(long long n, long long d) { return divide<bn_lldiv_t, long long, unsigned long long>(n, d); }
extern "C" bn_imaxdiv_t bn_imaxdiv(intmax_t n, intmax_t d) { return divide<bn_imaxdiv_t, intmax_t, uintmax_t>(n, d); }

extern "C" intmax_t bn_imaxabs(intmax_t v) { return v < 0 ? static_cast<intmax_t>(0 - static_cast<uintmax_t>(v)) : v; }
