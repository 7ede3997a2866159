#include <clocale>
#include <cstddef>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "crt/locale.h"

namespace {

// Only the C locale can be set: a name that would select another one is refused (null), not
// answered with "C" as if it had been set.
TEST(CrtLocale, SetlocaleSelectsOnlyTheCLocale) {
  struct Case {
    int category;
    const char* name;
    bool selected;
  };
  const Case cases[] = {{BN_LC_ALL, nullptr, true},       {BN_LC_ALL, "", true},         {BN_LC_ALL, "C", true},
                        {BN_LC_NUMERIC, "POSIX", true},   {BN_LC_CTYPE, "C", true},      {BN_LC_MESSAGES, "", true},
                        {BN_LC_ALL, "de_DE.UTF-8", false}, {BN_LC_TIME, "C.UTF-8", false}, {BN_LC_ALL, "c", false},
                        {BN_LC_ALL, "POSIX ", false},     {-1, "C", false},              {7, nullptr, false}};
  for (const Case& c : cases) {
    char* name = bn_setlocale(c.category, c.name);
    if (c.selected) {
      ASSERT_NE(name, nullptr) << c.category << " " << (c.name ? c.name : "null");
      EXPECT_STREQ(name, "C");
    } else {
      EXPECT_EQ(name, nullptr) << c.category << " " << (c.name ? c.name : "null");
    }
  }
  EXPECT_EQ(BN_LC_ALL, LC_ALL);
  EXPECT_EQ(BN_LC_NUMERIC, LC_NUMERIC);
  EXPECT_EQ(BN_LC_MESSAGES, LC_MESSAGES);
}

TEST(CrtLocale, LocaleconvIsTheCLibrarysCLocale) {
  static_assert(sizeof(bn_lconv) == sizeof(lconv), "same layout");
  static_assert(offsetof(bn_lconv, int_n_sign_posn) == offsetof(lconv, int_n_sign_posn), "same layout");
  const bn_lconv* mine = bn_localeconv();
  const lconv* theirs = localeconv();  // this program never leaves the C locale
#define SAME_TEXT(field) EXPECT_STREQ(mine->field, theirs->field) << #field
#define SAME_VALUE(field) EXPECT_EQ(mine->field, theirs->field) << #field
  SAME_TEXT(decimal_point);
  SAME_TEXT(thousands_sep);
  SAME_TEXT(grouping);
  SAME_TEXT(int_curr_symbol);
  SAME_TEXT(currency_symbol);
  SAME_TEXT(mon_decimal_point);
  SAME_TEXT(mon_thousands_sep);
  SAME_TEXT(mon_grouping);
  SAME_TEXT(positive_sign);
  SAME_TEXT(negative_sign);
  SAME_VALUE(int_frac_digits);
  SAME_VALUE(frac_digits);
  SAME_VALUE(p_cs_precedes);
  SAME_VALUE(p_sep_by_space);
  SAME_VALUE(n_cs_precedes);
  SAME_VALUE(n_sep_by_space);
  SAME_VALUE(p_sign_posn);
  SAME_VALUE(n_sign_posn);
  SAME_VALUE(int_p_cs_precedes);
  SAME_VALUE(int_p_sep_by_space);
  SAME_VALUE(int_n_cs_precedes);
  SAME_VALUE(int_n_sep_by_space);
  SAME_VALUE(int_p_sign_posn);
  SAME_VALUE(int_n_sign_posn);
#undef SAME_TEXT
#undef SAME_VALUE
  EXPECT_STREQ(mine->decimal_point, ".");
}

}  // namespace
