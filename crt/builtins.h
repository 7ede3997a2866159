// The integer routines compilers call for 64- and 128-bit arithmetic they do not expand inline,
// and the conversions between those integers and floating point. The freestanding archive
// exports them under their standard names (__divdi3, __udivti3, __floattidf, ...:
// crt/freestanding/builtin_names.cpp); the hosted build keeps the bn_ names only, so the C
// library's own copies stay in charge there.
//
// Division by zero stops the program with an invalid-instruction trap, as the hardware divide
// would fault. The one quotient that does not fit, the most negative value divided by -1, wraps
// to itself (remainder 0), as two's complement arithmetic gives. A floating-point value whose
// integer part lies outside the target type converts as the x86 conversion instructions do for
// the signed forms (the most negative value, "integer indefinite"), and saturates for the
// unsigned forms (0 below, the maximum above; NaN gives 0).
#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef __int128 bn_ti;
typedef unsigned __int128 bn_uti;

int64_t bn_divdi3(int64_t a, int64_t b);
int64_t bn_moddi3(int64_t a, int64_t b);
uint64_t bn_udivdi3(uint64_t a, uint64_t b);
uint64_t bn_umoddi3(uint64_t a, uint64_t b);
uint64_t bn_udivmoddi4(uint64_t a, uint64_t b, uint64_t* remainder);
int64_t bn_divmoddi4(int64_t a, int64_t b, int64_t* remainder);
int64_t bn_muldi3(int64_t a, int64_t b);
int64_t bn_negdi2(int64_t a);
// Shift counts are taken modulo 64, as the shift instructions take them.
int64_t bn_ashldi3(int64_t a, int count);
int64_t bn_ashrdi3(int64_t a, int count);
int64_t bn_lshrdi3(int64_t a, int count);
// 0, 1 or 2 for less, equal, greater.
int bn_cmpdi2(int64_t a, int64_t b);
int bn_ucmpdi2(uint64_t a, uint64_t b);

bn_ti bn_divti3(bn_ti a, bn_ti b);
bn_ti bn_modti3(bn_ti a, bn_ti b);
bn_uti bn_udivti3(bn_uti a, bn_uti b);
bn_uti bn_umodti3(bn_uti a, bn_uti b);
bn_uti bn_udivmodti4(bn_uti a, bn_uti b, bn_uti* remainder);
bn_ti bn_divmodti4(bn_ti a, bn_ti b, bn_ti* remainder);

int64_t bn_fixdfdi(double x);
int64_t bn_fixsfdi(float x);
uint64_t bn_fixunsdfdi(double x);
uint64_t bn_fixunssfdi(float x);
double bn_floatdidf(int64_t a);
float bn_floatdisf(int64_t a);
double bn_floatundidf(uint64_t a);
float bn_floatundisf(uint64_t a);

bn_ti bn_fixdfti(double x);
bn_ti bn_fixsfti(float x);
bn_uti bn_fixunsdfti(double x);
bn_uti bn_fixunssfti(float x);
double bn_floattidf(bn_ti a);
float bn_floattisf(bn_ti a);
double bn_floatuntidf(bn_uti a);
float bn_floatuntisf(bn_uti a);

#ifdef __cplusplus
}
#endif
