// Standard names of the time functions (freestanding build only): the definitions of
// crt/include/time.h's declarations. struct tm and struct timespec are the bn_ records under
// C's names, one layout (header_values.cpp), so their pointers are converted as they pass.
#include <stddef.h>

#include "crt/include/time.h"
#include "crt/time.h"

static bn_tm* as_bn(tm* t) { return reinterpret_cast<bn_tm*>(t); }
static const bn_tm* as_bn(const tm* t) { return reinterpret_cast<const bn_tm*>(t); }
static tm* as_c(bn_tm* t) { return reinterpret_cast<tm*>(t); }

extern "C" {
clock_t clock(void) { return bn_clock(); }
time_t time(time_t* t) { return bn_time(t); }
int timespec_get(timespec* ts, int base) { return bn_timespec_get(reinterpret_cast<bn_timespec*>(ts), base); }
double difftime(time_t end, time_t start) { return bn_difftime(end, start); }
tm* gmtime(const time_t* t) { return as_c(bn_gmtime(t)); }
tm* gmtime_r(const time_t* t, tm* out) { return as_c(bn_gmtime_r(t, as_bn(out))); }
tm* localtime(const time_t* t) { return as_c(bn_localtime(t)); }
tm* localtime_r(const time_t* t, tm* out) { return as_c(bn_localtime_r(t, as_bn(out))); }
time_t mktime(tm* t) { return bn_mktime(as_bn(t)); }
size_t strftime(char* out, size_t size, const char* format, const tm* t) {
  return bn_strftime(out, size, format, as_bn(t));
}
char* asctime(const tm* t) { return bn_asctime(as_bn(t)); }
char* ctime(const time_t* t) { return bn_ctime(t); }
}  // extern "C"
