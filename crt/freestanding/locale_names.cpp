// Standard names of the locale functions (freestanding build only): the definitions of
// crt/include/locale.h's declarations. struct lconv is bn_lconv under C's name, one layout
// (header_values.cpp).
#include "crt/include/locale.h"
#include "crt/locale.h"

extern "C" {
char* setlocale(int category, const char* locale) { return bn_setlocale(category, locale); }
lconv* localeconv(void) { return reinterpret_cast<lconv*>(bn_localeconv()); }
}  // extern "C"
