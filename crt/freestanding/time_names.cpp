// Standard names of the time functions (freestanding build only).
#include <stddef.h>

#include "crt/time.h"

extern "C" {
bn_clock_t clock(void) { return bn_clock(); }
bn_time_t time(bn_time_t* t) { return bn_time(t); }
int timespec_get(bn_timespec* ts, int base) { return bn_timespec_get(ts, base); }
double difftime(bn_time_t end, bn_time_t start) { return bn_difftime(end, start); }
bn_tm* gmtime(const bn_time_t* t) { return bn_gmtime(t); }
bn_tm* gmtime_r(const bn_time_t* t, bn_tm* out) { return bn_gmtime_r(t, out); }
bn_tm* localtime(const bn_time_t* t) { return bn_localtime(t); }
bn_tm* localtime_r(const bn_time_t* t, bn_tm* out) { return bn_localtime_r(t, out); }
bn_time_t mktime(bn_tm* tm) { return bn_mktime(tm); }
size_t strftime(char* out, size_t size, const char* format, const bn_tm* tm) { return bn_strftime(out, size, format, tm); }
char* asctime(const bn_tm* tm) { return bn_asctime(tm); }
char* ctime(const bn_time_t* t) { return bn_ctime(t); }
}  // extern "C"
