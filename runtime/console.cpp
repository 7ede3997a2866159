// The console line buffer: output bytes are gathered into whole lines for the host's
// console_write_line, and console lines are read through console_read_line.
#include "runtime/console.h"

#include "crt/string.h"
#include "runtime/host.h"

extern "C" {
char gLuaOutputLine[512] = {};
uint64_t gLuaOutputLineLength = 0;
}

namespace {

// The longest line held before it is emitted in pieces.
const uint64_t kLineMax = 511;
const size_t kMessageSize = 320;

void emit_line() {
  char line[512];
  // The length is an exported global; never copy past the buffer whatever it holds.
  size_t n = gLuaOutputLineLength < kLineMax ? static_cast<size_t>(gLuaOutputLineLength) : kLineMax;
  bn_memcpy(line, gLuaOutputLine, n);
  line[n] = 0;
  gLuaOutputLineLength = 0;
  bn_host_console_write_line(line);
}

// Expands the message of bn_lua_write_errorf. Its format may come from outside (an error
// text), so it is never handed to the general formatter: only %s (the one text) and %% are
// honoured, and any other conversion is copied as it stands, so no argument that was not
// passed is ever read. Returns the length written, at most size - 1, and terminates.
size_t format_message(char* out, size_t size, const char* format, const char* text) {
  size_t n = 0;
  auto put = [&](char c) {
    if (n + 1 < size) out[n++] = c;
  };
  for (const char* p = format; *p != 0; p++) {
    if (p[0] == '%' && p[1] == 's') {
      for (const char* t = text; *t != 0; t++) put(*t);
      p++;
    } else if (p[0] == '%' && p[1] == '%') {
      put('%');
      p++;
    } else {
      put(*p);
    }
  }
  out[n] = 0;
  return n;
}

const char* const kBanner[] = {
    "BrennicLua Desktop For BrennicBoot\r\n",
    "type Lua code at the BrennicBoot prompt and press Enter\r\n",
    "type exit or press Esc on an empty prompt to leave\r\n",
    "autoruns index.lua if it is present\r\n",
    "use dofile(\"name.lua\") to run files from disk\r\n",
    "\r\n",
};

const char* const kHelp[] = {
    "Embedded Version:: BrennicLua 0.2\r\n",
    "\r\n",
};

template <size_t N>
void write_texts(const char* const (&texts)[N]) {
  for (const char* t : texts) bn_lua_write(t, bn_strlen(t));
}

}  // namespace

extern "C" void bn_lua_write(const char* text, size_t length) {
  if (text == nullptr) return;
  for (size_t i = 0; i < length; i++) {
    char c = text[i];
    if (c == '\b') {
      if (gLuaOutputLineLength > 0) gLuaOutputLineLength--;
    } else if (c == '\r') {
      continue;
    } else if (c == '\n') {
      emit_line();
    } else {
      if (gLuaOutputLineLength >= kLineMax) emit_line();
      gLuaOutputLine[gLuaOutputLineLength++] = c;
    }
  }
}

extern "C" void bn_lua_writeline(void) { emit_line(); }

extern "C" void bn_lua_flush_output(void) {
  if (gLuaOutputLineLength > 0) emit_line();
}

extern "C" void bn_lua_write_errorf(const char* format, const char* text) {
  char message[kMessageSize];
  size_t n = format_message(message, sizeof(message), format != nullptr ? format : "%s",
                            text != nullptr ? text : "");
  if (n > 0) bn_lua_write(message, n);
}

extern "C" void bn_lua_show_banner(void) { write_texts(kBanner); }

extern "C" void bn_lua_show_help(void) { write_texts(kHelp); }

extern "C" bool bn_lua_readline(char* buffer, size_t size, const char* prompt, uint8_t flag) {
  if (buffer == nullptr || size == 0) return false;
  bn_lua_flush_output();
  // An unavailable console_read_line answers 0 as a failed one does.
  return bn_host_console_read_line(buffer, size, prompt, flag) != 0;
}
