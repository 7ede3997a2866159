/* The probes as a boot host would link them: this entry and the archive, nothing else. */
#include <stdio.h>

int run_probes(void);

void probe_print(const char* line) { puts(line); }

void freestanding_main(void) { run_probes(); }
