/* A boot host's C code in miniature: compiled against the installed package's C headers
   (include/bnimage/libc, -ffreestanding -nostdinc) and linked with lib/libbnimage.a alone. It
   formats a line with the archive's C runtime and prints it. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "linux_calls.h"

HOST_START;

HOST_START {
  char line[80];
  const double half = strtod("2.5e3", NULL) / 2;
  const int n = snprintf(line, sizeof line, "freestanding: %g %zu %s\n", half, strlen("archive"),
                         strchr("lib/libbnimage.a", '/') + 1);
  if (n <= 0 || (size_t)n >= sizeof line) linux_exit(1);
  linux_write(1, line, (unsigned long)n);
  linux_exit(0);
}
