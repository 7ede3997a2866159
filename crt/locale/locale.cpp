#include "crt/locale.h"

#include <limits.h>

#include "crt/string.h"

namespace {

char gLocaleName[] = "C";
char gDecimalPoint[] = ".";
char gEmpty[] = "";

// The C locale: a decimal point and nothing else; CHAR_MAX marks a value it does not give.
bn_lconv gCLocale = {gDecimalPoint, gEmpty, gEmpty, gEmpty, gEmpty, gEmpty, gEmpty, gEmpty, gEmpty, gEmpty,
                     CHAR_MAX, CHAR_MAX, CHAR_MAX, CHAR_MAX, CHAR_MAX, CHAR_MAX, CHAR_MAX, CHAR_MAX,
                     CHAR_MAX, CHAR_MAX, CHAR_MAX, CHAR_MAX, CHAR_MAX, CHAR_MAX};

bool names_c_locale(const char* name) {
  return name[0] == 0 || bn_strcmp(name, "C") == 0 || bn_strcmp(name, "POSIX") == 0;
}

}  // namespace

extern "C" char* bn_setlocale(int category, const char* locale) {
  if (category < BN_LC_CTYPE || category > BN_LC_ALL) return nullptr;
  if (locale != nullptr && !names_c_locale(locale)) return nullptr;
  return gLocaleName;
}

extern "C" bn_lconv* bn_localeconv(void) { return &gCLocale; }
