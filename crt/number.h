// Number conversions of the library's runtime, C locale. bn_strtod is correctly rounded (round
// half to even) for decimal and hexadecimal input of any length, and sets bn_errno to
// BN_ERANGE on overflow (result +-HUGE_VAL) and on a tiny inexact result (tininess after
// rounding); "nan(n-chars)" takes the n-chars as its payload when they read as an unsigned
// number. The strto* integer functions take bases 0 and 2..36, clamp with BN_ERANGE, and fail
// with BN_EINVAL (nothing converted) for any other base. bn_strtof rounds the text once, to
// float, under the same rules.
#pragma once
#include <stdint.h>

#include "crt/include/_bn_div_records.h"

#ifdef __cplusplus
extern "C" {
#endif

double bn_strtod(const char* s, char** end);
float bn_strtof(const char* s, char** end);
long bn_strtol(const char* s, char** end, int base);
unsigned long bn_strtoul(const char* s, char** end, int base);
long long bn_strtoll(const char* s, char** end, int base);
unsigned long long bn_strtoull(const char* s, char** end, int base);
intmax_t bn_strtoimax(const char* s, char** end, int base);
uintmax_t bn_strtoumax(const char* s, char** end, int base);

int bn_atoi(const char* s);
long bn_atol(const char* s);
long long bn_atoll(const char* s);
double bn_atof(const char* s);

int bn_abs(int v);
long bn_labs(long v);
long long bn_llabs(long long v);
intmax_t bn_imaxabs(intmax_t v);

// Quotient (truncated toward zero) and remainder: the records of C's div_t and its kin.
typedef struct __bn_div bn_div_t;
typedef struct __bn_ldiv bn_ldiv_t;
typedef struct __bn_lldiv bn_lldiv_t;
typedef struct __bn_imaxdiv bn_imaxdiv_t;
bn_div_t bn_div(int numerator, int denominator);
bn_ldiv_t bn_ldiv(long numerator, long denominator);
bn_lldiv_t bn_lldiv(long long numerator, long long denominator);
bn_imaxdiv_t bn_imaxdiv(intmax_t numerator, intmax_t denominator);

#ifdef __cplusplus
}
#endif
