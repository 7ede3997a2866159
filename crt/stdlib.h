// Ending the program, and the environment a boot machine has (none). Memory is in crt/alloc.h.
#pragma once
#include <stddef.h>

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
// Ends at once: no atexit handler, no pending console line, no destructor; the stop of
// bn_exit_stop's own build (the halt, or the process's end with the status).
[[noreturn]] void bn__Exit(int status);

// C's example generator: the same sequence for the same seed; the first call is as after
// bn_srand(1).
#define BN_RAND_MAX 32767
int bn_rand(void);
void bn_srand(unsigned seed);

// Sorting and searching an array of count elements of `size` bytes, ordered by compare (<0,
// 0, >0). bn_qsort is an introsort: quicksort on a median of three, insertion sort for short
// runs, heapsort when the partitions go too deep; O(n log n) comparisons at worst, stack of
// O(log n), no allocation, and equal elements in no particular order.
void bn_qsort(void* base, size_t count, size_t size, int (*compare)(const void*, const void*));
void* bn_bsearch(const void* key, const void* base, size_t count, size_t size,
                 int (*compare)(const void* key, const void* element));

#ifdef __cplusplus
}
#endif
