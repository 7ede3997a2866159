// log|Gamma(x)| in double-double, for lgamma and tgamma: the series about 1 and 2 near the
// zeros there, Stirling's series from 16 on, the recurrence Gamma(x + 1) = x Gamma(x) in
// between, and for negative x the factors of the recurrence up to (0, 1], or, from -200 down,
// the reflection Gamma(x) Gamma(1 - x) = pi / sin(pi x).
#pragma once
#include "crt/math/kernels.h"

namespace bn::math {

extern const double kLgammaNear1[30];  // fast_tables.cpp (scripts/gen-math-tables)
extern const double kLgammaNear2[30];

// log|Gamma(x)| for finite x > 2^-54 not a non-positive integer, |x| < 2^1000; *negative set when
// Gamma(x) < 0.
Dd log_gamma_dd(double x, bool* negative);

}  // namespace bn::math
