#include "crt/stdlib.h"

#include "runtime/bnfs_file.h"
#include "runtime/console.h"

namespace {
void (*gHandlers[BN_ATEXIT_MAX])(void);
int gHandlerCount = 0;
}  // namespace

extern "C" int bn_atexit(void (*handler)(void)) {
  if (handler == nullptr || gHandlerCount >= BN_ATEXIT_MAX) return -1;
  gHandlers[gHandlerCount++] = handler;
  return 0;
}

extern "C" void bn_exit(int status) {
  // Taken off the table before the call, so a handler that registers another has it run next
  // and none runs twice.
  while (gHandlerCount > 0) gHandlers[--gHandlerCount]();
  // Then, as C's exit does, every open stream is flushed and closed (temporary files removed),
  // and the console's unfinished line, the one the library holds for stdout and stderr, goes
  // out.
  bnfs_close_all();
  bn_lua_flush_output();
  bn_exit_stop(status);
}
