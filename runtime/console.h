// The console line buffer: output bytes become whole lines for the host's console_write_line;
// the unfinished line is held between calls (at most 511 bytes).
#pragma once
#include <stddef.h>
#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

extern char gLuaOutputLine[512];
extern uint64_t gLuaOutputLineLength;

void bn_lua_write(const char* text, size_t length);
void bn_lua_writeline(void);
void bn_lua_flush_output(void);
void bn_lua_write_errorf(const char* format, const char* text);
void bn_lua_show_banner(void);
void bn_lua_show_help(void);
bool bn_lua_readline(char* buffer, size_t size, const char* prompt, uint8_t flag);

#ifdef __cplusplus
}
#endif
