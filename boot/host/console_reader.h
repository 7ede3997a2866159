// Console lines on COM1 as the service table's console_read_line gives them: the line editor
// (line_editor.h) fed from the console's input ring (console_input.h), its echo on COM1.
#pragma once
#include <stddef.h>

#include "boot/host/line_editor.h"

namespace boot {

enum class ReadEnd { kLine, kEnd, kInterrupted };

// Shows prompt and reads a line into buffer (NUL-terminated, without its end, at most size - 1
// bytes: a byte beyond them is refused with a bell). False when the input ended (Ctrl-D or
// Esc on an empty line) or Ctrl-C dropped the line; read_end tells which.
bool read_console_line(char* buffer, size_t size, const char* prompt);
ReadEnd last_read_end();

// The Lua console's own lines: while a completer is set, Tab completes and each line read is
// kept in the history. Null for every other reader (io.read), whose Tab is a character.
void set_console_completer(Completer completer, void* context);

}  // namespace boot
