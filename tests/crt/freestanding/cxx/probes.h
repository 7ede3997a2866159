// C++ probes of the exception, RTTI and cast run-time: each prints one line through
// probe_print, which each place they run supplies (a Linux program over the build machine's
// C++ run-time or over the archive's, a boot kernel's console).
#pragma once

extern "C" void probe_print(const char* line);
// Runs every probe in turn; answers the number of lines printed.
extern "C" int run_probes();
