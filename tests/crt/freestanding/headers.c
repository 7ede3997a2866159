/* The headers made from the compiler's predefined macros: types and limits. */
#include <float.h>
#include <limits.h>
#include <math.h>
#include <signal.h>
#include <stdarg.h>
#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#include "check.h"

CHECK(sizeof(int8_t) == 1 && sizeof(int16_t) == 2 && sizeof(int32_t) == 4 && sizeof(int64_t) == 8);
CHECK(sizeof(uint64_t) == 8 && sizeof(uintptr_t) == sizeof(void*) && sizeof(intmax_t) == 8);
CHECK(sizeof(int_least8_t) >= 1 && sizeof(int_fast32_t) >= 4 && sizeof(uint_least64_t) == 8);
CHECK(INT8_MIN == -128 && INT8_MAX == 127 && UINT8_MAX == 255 && INT16_MIN == -32768);
CHECK(INT32_MIN == -2147483647 - 1 && UINT32_MAX == 4294967295u && INT64_MAX == 9223372036854775807);
CHECK(UINT64_MAX == 18446744073709551615u && SIZE_MAX == UINT64_MAX && PTRDIFF_MIN == INT64_MIN);
CHECK(INT64_C(1) << 62 > 0 && UINT64_C(1) << 63 > 0 && INTMAX_C(-1) < 0 && UINT32_C(0) - 1 > 0);
CHECK(sizeof(INT64_C(0)) == 8 && sizeof(UINTMAX_C(0)) == 8 && sizeof(INT8_C(0)) == sizeof(int));
CHECK(SIG_ATOMIC_MIN < 0 && WCHAR_MIN < 0 && WINT_MIN == 0);
CHECK(CHAR_BIT == 8 && SCHAR_MIN == -128 && UCHAR_MAX == 255 && CHAR_MIN == SCHAR_MIN);
CHECK(SHRT_MAX == 32767 && USHRT_MAX == 65535 && INT_MIN == -INT_MAX - 1 && UINT_MAX == 4294967295u);
CHECK(LONG_MAX == INT64_MAX && ULONG_MAX == UINT64_MAX && LLONG_MIN == INT64_MIN && ULLONG_MAX == UINT64_MAX);
CHECK(FLT_RADIX == 2 && FLT_MANT_DIG == 24 && DBL_MANT_DIG == 53 && DBL_DIG == 15 && DBL_MAX_10_EXP == 308);
#if defined(__cplusplus) || !defined(__clang__) /* Clang's C takes no floating constant in a check */
CHECK(DBL_MAX == 1.7976931348623157e308 && DBL_MIN == 2.2250738585072014e-308);
CHECK(DBL_EPSILON == 2.220446049250313e-16 && FLT_EPSILON == 1.1920929e-07f && DBL_TRUE_MIN == 4.9e-324);
#endif
CHECK(DBL_DECIMAL_DIG == 17 && FLT_DECIMAL_DIG == 9 && FLT_EVAL_METHOD == 0);
struct pair {
  char a;
  int b;
};
CHECK(offsetof(struct pair, b) == 4 && sizeof(ptrdiff_t) == 8 && sizeof(size_t) == 8);
CHECK(true == 1 && false == 0 && sizeof(bool) == 1);
CHECK(FP_NAN != FP_NORMAL && MATH_ERRNO == 1);
CHECK(sizeof(sig_atomic_t) == sizeof(int) && SIGABRT == 6 && SIGINT == 2);

static double sum(int count, ...) {
  va_list args, copy;
  va_start(args, count);
  va_copy(copy, args);
  double total = 0;
  for (int i = 0; i < count; i++) total += va_arg(args, double) + va_arg(copy, double);
  va_end(copy);
  va_end(args);
  return total;
}

static void ignore(int number) { (void)number; }

int freestanding_main(void) {
  double x = sum(3, 1.0, 2.0, HUGE_VAL);
  int n = isinf(x) + !isnan(NAN) + !isfinite(INFINITY) + (fpclassify(0.0) == FP_ZERO) + signbit(-1.0) +
          isgreater(2.0, 1.0);
  n += signal(SIGINT, ignore) == SIG_ERR;
  n += raise(SIGTERM) != 0;
  return n;
}
