// The C++ probes as the boot machine's session: each probe's line on the console, then the
// count, for comparison with the same probes over the build machine's C++ library.
#include "boot/host/machine.h"
#include "runtime/console.h"
#include "tests/crt/freestanding/cxx/probes.h"

extern "C" void probe_print(const char* line) {
  size_t n = 0;
  while (line[n] != '\0') n++;
  bn_lua_write(line, n);
  bn_lua_write("\n", 1);
}

int boot::boot_session() {
  run_probes();
  bn_lua_flush_output();
  return 0;
}
