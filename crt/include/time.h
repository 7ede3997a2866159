/* Time on a machine without a clock: time() answers one fixed moment (2024-01-01 00:00:00
   UTC), clock() counts its calls, and the only time zone is UTC. */
#ifndef BN_LIBC_TIME_H
#define BN_LIBC_TIME_H
#include "_bn_cdefs.h"

typedef __INT64_TYPE__ time_t;
typedef long clock_t;
#define CLOCKS_PER_SEC ((clock_t)1000000)
#define TIME_UTC 1

struct timespec {
  time_t tv_sec;
  long tv_nsec;
};

struct tm {
#include "_bn_tm_fields.h"
};

__BN_BEGIN_DECLS
clock_t clock(void);
time_t time(time_t* t);
double difftime(time_t end, time_t start);
/* The fixed moment of time(), 0 nanoseconds, for TIME_UTC. */
int timespec_get(struct timespec* ts, int base);
time_t mktime(struct tm* tm);
struct tm* gmtime(const time_t* t);
struct tm* gmtime_r(const time_t* t, struct tm* out);
struct tm* localtime(const time_t* t);
struct tm* localtime_r(const time_t* t, struct tm* out);
size_t strftime(char* out, size_t size, const char* format, const struct tm* tm);
char* asctime(const struct tm* tm);
char* ctime(const time_t* t);
__BN_END_DECLS

#endif
