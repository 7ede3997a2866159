// Ending the program, and the environment a boot machine has (none). Memory is in crt/alloc.h.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

#define BN_ATEXIT_MAX 32  // the number of handlers C guarantees

// Registers a handler for bn_exit; nonzero when the table is full.
int bn_atexit(void (*handler)(void));
// Runs the atexit handlers (last registered first), closes every open file stream (so what
// was written reaches the store; temporary files are removed), sends the console's pending
// line to the host, runs the exit-time destructors, then stops: the boot machine halts as
// bn_abort does; the hosted build ends the process with this status.
[[noreturn]] void bn_exit(int status);
// The build's own end, after the handlers: destructors and the stop (crt/*/exit_stop.cpp). In
// the freestanding build it is weak, so a host can hand the status on and still keep atexit.
[[noreturn]] void bn_exit_stop(int status);

// No environment: always null.
char* bn_getenv(const char* name);
// No command processor: 0 for a null command (the question whether there is one), -1 for any
// command.
int bn_system(const char* command);

#ifdef __cplusplus
}
#endif
