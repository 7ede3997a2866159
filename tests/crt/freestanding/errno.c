#include <errno.h>
#include <string.h>

#include "check.h"

CHECK(EDOM != ERANGE && ERANGE != EILSEQ && EDOM > 0 && ERANGE > 0 && EILSEQ > 0);
CHECK(ENOENT == 2 && EIO == 5 && ENOMEM == 12 && EINVAL == 22 && EDOM == 33 && ERANGE == 34);

int freestanding_main(void) {
  errno = 0;
  int before = errno;
  errno = ERANGE;
  return before + (int)strlen(strerror(errno)) + (int)strlen(strerror(EDOM));
}
