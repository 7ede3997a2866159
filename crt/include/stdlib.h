/* Memory from the host, the end of the program, number conversions. There is no environment
   and no command processor. */
#ifndef BN_LIBC_STDLIB_H
#define BN_LIBC_STDLIB_H
#include "_bn_cdefs.h"
#include "_bn_div_records.h"

#define EXIT_SUCCESS 0
#define EXIT_FAILURE 1
#define RAND_MAX 32767

typedef struct __bn_div div_t;
typedef struct __bn_ldiv ldiv_t;
typedef struct __bn_lldiv lldiv_t;

__BN_BEGIN_DECLS
void* malloc(size_t size);
void* calloc(size_t count, size_t size);
void* realloc(void* p, size_t size);
void free(void* p);
/* alignment: a power of two up to 16, the alignment of every block the host gives. */
void* aligned_alloc(size_t alignment, size_t size);

/* abort halts the machine; exit runs the atexit handlers and the exit-time destructors first,
   _Exit neither. exit, _Exit and atexit are weak symbols: a host may define its own. */
__BN_NORETURN void abort(void);
__BN_NORETURN void exit(int status);
__BN_NORETURN void _Exit(int status);
int atexit(void (*handler)(void));
char* getenv(const char* name);
int system(const char* command);

double atof(const char* s);
int atoi(const char* s);
long atol(const char* s);
long long atoll(const char* s);
double strtod(const char* s, char** end);
float strtof(const char* s, char** end);
long strtol(const char* s, char** end, int base);
unsigned long strtoul(const char* s, char** end, int base);
long long strtoll(const char* s, char** end, int base);
unsigned long long strtoull(const char* s, char** end, int base);

int abs(int n);
long labs(long n);
long long llabs(long long n);
div_t div(int numerator, int denominator);
ldiv_t ldiv(long numerator, long denominator);
lldiv_t lldiv(long long numerator, long long denominator);

/* C's example generator: the same sequence for the same seed. */
int rand(void);
void srand(unsigned seed);

/* An introsort: O(n log n) comparisons at worst, no allocation; equal elements end in no
   particular order. */
void qsort(void* base, size_t count, size_t size, int (*compare)(const void*, const void*));
void* bsearch(const void* key, const void* base, size_t count, size_t size,
              int (*compare)(const void*, const void*));
__BN_END_DECLS

#endif
