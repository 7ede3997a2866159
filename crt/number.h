// Number conversions of the library's runtime, C locale. bn_strtod is correctly rounded (round
// half to even) for decimal and hexadecimal input of any length, and sets bn_errno to
// BN_ERANGE on overflow (result +-HUGE_VAL) and on a tiny inexact result (tininess after
// rounding); "nan(n-chars)" takes the n-chars as its payload when they read as an unsigned
// number. The strto* integer functions take bases 0 and 2..36, clamp with BN_ERANGE, and fail
// with BN_EINVAL (nothing converted) for any other base.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

double bn_strtod(const char* s, char** end);
long bn_strtol(const char* s, char** end, int base);
unsigned long bn_strtoul(const char* s, char** end, int base);
long long bn_strtoll(const char* s, char** end, int base);
unsigned long long bn_strtoull(const char* s, char** end, int base);

int bn_atoi(const char* s);
long bn_atol(const char* s);
long long bn_atoll(const char* s);
double bn_atof(const char* s);

int bn_abs(int v);
long bn_labs(long v);
long long bn_llabs(long long v);

#ifdef __cplusplus
}
#endif
