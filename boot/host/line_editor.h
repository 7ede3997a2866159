// Reading a console line from COM1 as a person types it: printable bytes are echoed,
// backspace (BS or DEL) takes the last one back, Enter (CR, LF or CR LF) ends the line, Esc
// on an empty line ends the input. The escape sequences of cursor and function keys are
// swallowed, so they neither end the input nor land in the line.
#pragma once
#include <stddef.h>

namespace boot {

// Shows prompt, reads a line into buffer (NUL-terminated, without its end, at most size - 1
// bytes; further bytes are not taken). False at the end of input.
bool read_console_line(char* buffer, size_t size, const char* prompt);

}  // namespace boot
