// The end of a failed assert() in a host's C code.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// Sends the console's pending line, writes "assertion failed: EXPR (FILE:LINE)" as a line of
// its own, and halts as bn_abort does.
[[noreturn]] void bn_assert_fail(const char* expression, const char* file, int line);

#ifdef __cplusplus
}
#endif
