/*
 * Changes only the sign bit, so zeros, infinities and NaNs need no branch.
 */
#include "crt/math.h"
#include "crt/math/bits.h"

using namespace bn::math;

double bn_fabs(double x) { return abs_of(x); }

double bn_copysign(double x, double y) { return with_sign(x, sign_bit(y)); }
