// The few environment functions a boot machine has answers for.
#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// There is no clock: each call returns the number of earlier calls.
long bn_clock(void);
// One fixed moment (2024-01-01 00:00:00 UTC); stored into *t when t is not null.
int64_t bn_time(int64_t* t);
// No environment: always null.
char* bn_getenv(const char* name);
// No command processor: always -1.
int bn_system(const char* command);
// Only the "C" locale exists.
char* bn_setlocale(int category, const char* locale);

#ifdef __cplusplus
}
#endif
