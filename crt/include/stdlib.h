/* Memory from the host, the end of the program, number conversions. There is no environment
   and no command processor. */
#ifndef BN_LIBC_STDLIB_H
#define BN_LIBC_STDLIB_H
#include "_bn_cdefs.h"

#define EXIT_SUCCESS 0
#define EXIT_FAILURE 1

__BN_BEGIN_DECLS
void* malloc(size_t size);
void* calloc(size_t count, size_t size);
void* realloc(void* p, size_t size);
void free(void* p);

/* abort halts the machine; exit runs the atexit handlers and the exit-time destructors first.
   exit and atexit are weak symbols: a host may define its own. */
__BN_NORETURN void abort(void);
__BN_NORETURN void exit(int status);
int atexit(void (*handler)(void));
char* getenv(const char* name);
int system(const char* command);

double atof(const char* s);
int atoi(const char* s);
long atol(const char* s);
long long atoll(const char* s);
double strtod(const char* s, char** end);
long strtol(const char* s, char** end, int base);
unsigned long strtoul(const char* s, char** end, int base);
long long strtoll(const char* s, char** end, int base);
unsigned long long strtoull(const char* s, char** end, int base);

int abs(int n);
long labs(long n);
long long llabs(long long n);
__BN_END_DECLS

#endif
