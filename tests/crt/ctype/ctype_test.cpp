// The character classes against the C library in its C locale, over EOF and every byte.
#include <cctype>

#include <gtest/gtest.h>

#include "crt/ctype.h"

namespace {

TEST(CrtCtype, ClassesMatchTheCLibraryOverEveryByte) {
  struct Class {
    const char* name;
    int (*mine)(int);
    int (*theirs)(int);
  };
  const Class classes[] = {{"isalnum", bn_isalnum, isalnum}, {"isalpha", bn_isalpha, isalpha},
                           {"isblank", bn_isblank, isblank}, {"iscntrl", bn_iscntrl, iscntrl}, {"isdigit", bn_isdigit, isdigit},
                           {"isgraph", bn_isgraph, isgraph}, {"islower", bn_islower, islower},
                           {"isprint", bn_isprint, isprint}, {"ispunct", bn_ispunct, ispunct},
                           {"isspace", bn_isspace, isspace}, {"isupper", bn_isupper, isupper},
                           {"isxdigit", bn_isxdigit, isxdigit}};
  for (const Class& k : classes) {
    for (int c = -1; c <= 255; c++) {
      EXPECT_EQ(k.mine(c) != 0, k.theirs(c) != 0) << k.name << "(" << c << ")";
    }
  }
  for (int c = -1; c <= 255; c++) {
    EXPECT_EQ(bn_tolower(c), tolower(c)) << c;
    EXPECT_EQ(bn_toupper(c), toupper(c)) << c;
  }
}

TEST(CrtCtype, ValuesOutsideTheBytesAreInNoClass) {
  for (int c : {-2, -129, 256, 0x141, 1 << 20}) {
    EXPECT_EQ(bn_isalpha(c) | bn_isblank(c) | bn_isprint(c) | bn_iscntrl(c) | bn_isspace(c), 0) << c;
    EXPECT_EQ(bn_toupper(c), c);
    EXPECT_EQ(bn_tolower(c), c);
  }
}

}  // namespace
