// The standard names of the number conversions in the freestanding archive: the definitions of
// what crt/include/stdlib.h and inttypes.h declare. inttypes.h comes first: its stdint.h before
// the compiler's, whose redefinitions of the limits are then a system header's, which warns of
// none.
#include "crt/include/inttypes.h"
#include "crt/include/stdlib.h"
#include "crt/number.h"

extern "C" {

double strtod(const char* s, char** end) { return bn_strtod(s, end); }
float strtof(const char* s, char** end) { return bn_strtof(s, end); }
intmax_t strtoimax(const char* s, char** end, int base) { return bn_strtoimax(s, end, base); }
uintmax_t strtoumax(const char* s, char** end, int base) { return bn_strtoumax(s, end, base); }
long strtol(const char* s, char** end, int base) { return bn_strtol(s, end, base); }
unsigned long strtoul(const char* s, char** end, int base) { return bn_strtoul(s, end, base); }
long long strtoll(const char* s, char** end, int base) { return bn_strtoll(s, end, base); }
unsigned long long strtoull(const char* s, char** end, int base) { return bn_strtoull(s, end, base); }
int atoi(const char* s) { return bn_atoi(s); }
long atol(const char* s) { return bn_atol(s); }
long long atoll(const char* s) { return bn_atoll(s); }
double atof(const char* s) { return bn_atof(s); }
int abs(int v) { return bn_abs(v); }
long labs(long v) { return bn_labs(v); }
long long llabs(long long v) { return bn_llabs(v); }
intmax_t imaxabs(intmax_t v) { return bn_imaxabs(v); }
div_t div(int n, int d) { return bn_div(n, d); }
ldiv_t ldiv(long n, long d) { return bn_ldiv(n, d); }
lldiv_t lldiv(long long n, long long d) { return bn_lldiv(n, d); }
imaxdiv_t imaxdiv(intmax_t n, intmax_t d) { return bn_imaxdiv(n, d); }

}  // extern "C"
