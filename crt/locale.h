// The locale functions. Only the C locale exists: setlocale can select it (by "C", "POSIX" or
// the default name "") and nothing else, and localeconv describes it.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// The categories, with the values of the C library on Linux.
#define BN_LC_CTYPE 0
#define BN_LC_NUMERIC 1
#define BN_LC_TIME 2
#define BN_LC_COLLATE 3
#define BN_LC_MONETARY 4
#define BN_LC_MESSAGES 5
#define BN_LC_ALL 6

// struct lconv of the C headers, field for field (the layout of the C library on Linux).
struct bn_lconv {
  char* decimal_point;
  char* thousands_sep;
  char* grouping;
  char* int_curr_symbol;
  char* currency_symbol;
  char* mon_decimal_point;
  char* mon_thousands_sep;
  char* mon_grouping;
  char* positive_sign;
  char* negative_sign;
  char int_frac_digits;
  char frac_digits;
  char p_cs_precedes;
  char p_sep_by_space;
  char n_cs_precedes;
  char n_sep_by_space;
  char p_sign_posn;
  char n_sign_posn;
  char int_p_cs_precedes;
  char int_p_sep_by_space;
  char int_n_cs_precedes;
  char int_n_sep_by_space;
  char int_p_sign_posn;
  char int_n_sign_posn;
};

// "C" for a null name (the query), "", "C" and "POSIX"; null for any other name or an unknown
// category, since no other locale can be set.
char* bn_setlocale(int category, const char* locale);
struct bn_lconv* bn_localeconv(void);

#ifdef __cplusplus
}
#endif
