#include <limits.h>
#include <locale.h>
#include <stddef.h>

int freestanding_main(void) {
  const char* name = setlocale(LC_ALL, "C");
  const char* refused = setlocale(LC_NUMERIC, "de_DE.UTF-8");
  struct lconv* conventions = localeconv();
  return (name != NULL) + (refused == NULL) + (conventions->decimal_point[0] == '.') +
         (conventions->frac_digits == CHAR_MAX);
}
