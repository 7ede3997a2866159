// The probes as a Linux program: lines to standard output. Linked either with the build
// machine's C++ run-time (the expected lines) or with the archive's (shim.cpp).
#include <unistd.h>

#include <cstring>

#include "probes.h"

extern "C" void probe_print(const char* line) {
  ssize_t r = write(1, line, std::strlen(line));
  r = write(1, "\n", 1);
  (void)r;
}

int main() {
  run_probes();
  return 0;
}
