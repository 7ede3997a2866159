#include <ctype.h>

#include "check.h"

CHECK(sizeof(int) == 4);

int freestanding_main(void) {
  int classes = 0;
  for (int c = -1; c < 256; c++) {
    classes += isalnum(c) + isalpha(c) + isblank(c) + iscntrl(c) + isdigit(c) + isgraph(c) + islower(c) + isprint(c) +
               ispunct(c) + isspace(c) + isupper(c) + isxdigit(c);
    classes += tolower(c) + toupper(c);
  }
  return classes;
}
