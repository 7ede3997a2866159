/*
 * No variable is ever found and no command runs; a null command gets 0, meaning no command
 * processor.
 */
#include "crt/stdlib.h"

extern "C" char* bn_getenv(const char*) { return nullptr; }

extern "C" int bn_system(const char* command) { return command == nullptr ? 0 : -1; }
