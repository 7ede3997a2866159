// Standard names of the integer and conversion routines compilers call (freestanding build only).
#include "crt/builtins.h"

extern "C" {
int64_t __divdi3(int64_t a, int64_t b) { return bn_divdi3(a, b); }
int64_t __moddi3(int64_t a, int64_t b) { return bn_moddi3(a, b); }
uint64_t __udivdi3(uint64_t a, uint64_t b) { return bn_udivdi3(a, b); }
uint64_t __umoddi3(uint64_t a, uint64_t b) { return bn_umoddi3(a, b); }
uint64_t __udivmoddi4(uint64_t a, uint64_t b, uint64_t* remainder) { return bn_udivmoddi4(a, b, remainder); }
int64_t __divmoddi4(int64_t a, int64_t b, int64_t* remainder) { return bn_divmoddi4(a, b, remainder); }
int64_t __muldi3(int64_t a, int64_t b) { return bn_muldi3(a, b); }
int64_t __negdi2(int64_t a) { return bn_negdi2(a); }
int64_t __ashldi3(int64_t a, int count) { return bn_ashldi3(a, count); }
int64_t __ashrdi3(int64_t a, int count) { return bn_ashrdi3(a, count); }
int64_t __lshrdi3(int64_t a, int count) { return bn_lshrdi3(a, count); }
int __cmpdi2(int64_t a, int64_t b) { return bn_cmpdi2(a, b); }
int __ucmpdi2(uint64_t a, uint64_t b) { return bn_ucmpdi2(a, b); }
bn_ti __divti3(bn_ti a, bn_ti b) { return bn_divti3(a, b); }
bn_ti __modti3(bn_ti a, bn_ti b) { return bn_modti3(a, b); }
bn_uti __udivti3(bn_uti a, bn_uti b) { return bn_udivti3(a, b); }
bn_uti __umodti3(bn_uti a, bn_uti b) { return bn_umodti3(a, b); }
bn_uti __udivmodti4(bn_uti a, bn_uti b, bn_uti* remainder) { return bn_udivmodti4(a, b, remainder); }
bn_ti __divmodti4(bn_ti a, bn_ti b, bn_ti* remainder) { return bn_divmodti4(a, b, remainder); }
int64_t __fixdfdi(double x) { return bn_fixdfdi(x); }
int64_t __fixsfdi(float x) { return bn_fixsfdi(x); }
uint64_t __fixunsdfdi(double x) { return bn_fixunsdfdi(x); }
uint64_t __fixunssfdi(float x) { return bn_fixunssfdi(x); }
double __floatdidf(int64_t a) { return bn_floatdidf(a); }
float __floatdisf(int64_t a) { return bn_floatdisf(a); }
double __floatundidf(uint64_t a) { return bn_floatundidf(a); }
float __floatundisf(uint64_t a) { return bn_floatundisf(a); }
bn_ti __fixdfti(double x) { return bn_fixdfti(x); }
bn_ti __fixsfti(float x) { return bn_fixsfti(x); }
bn_uti __fixunsdfti(double x) { return bn_fixunsdfti(x); }
bn_uti __fixunssfti(float x) { return bn_fixunssfti(x); }
double __floattidf(bn_ti a) { return bn_floattidf(a); }
float __floattisf(bn_ti a) { return bn_floattisf(a); }
double __floatuntidf(bn_uti a) { return bn_floatuntidf(a); }
float __floatuntisf(bn_uti a) { return bn_floatuntisf(a); }
}  // extern "C"
