// Standard names of the locale functions (freestanding build only).
#include "crt/locale.h"

extern "C" {
char* setlocale(int category, const char* locale) { return bn_setlocale(category, locale); }
bn_lconv* localeconv(void) { return bn_localeconv(); }
}  // extern "C"
