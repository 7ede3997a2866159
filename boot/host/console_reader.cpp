#include "boot/host/console_reader.h"

#include "boot/host/console_input.h"
#include "boot/kernel/serial.h"

namespace boot {
namespace {

// How long the rest of an escape sequence may take after its Esc: a key's sequence arrives
// together, so a longer pause means Esc was pressed alone.
const uint32_t kEscapeTicks = kTimerHz / 10;

LineEditor gEditor;
ReadEnd gLastEnd = ReadEnd::kLine;
bool gKeepHistory = false;

void write_com1(void*, const char* bytes, size_t count) { serial_write(kCom1, bytes, count); }

LineEditor::Outcome next_outcome() {
  uint8_t b;
  if (gEditor.in_escape()) {
    if (console_input_wait(&b, kEscapeTicks)) return gEditor.feed(b);
    if (!console_break_take_pending()) return gEditor.escape_timeout();
  } else {
    if (console_input_wait(&b, 0)) return gEditor.feed(b);
    if (!console_break_take_pending()) return LineEditor::Outcome::kEditing;
  }
  // Ctrl-C while a chunk runs (io.read): the chunk's break is on its way; the line goes.
  gEditor.feed(kBreakKey);
  return LineEditor::Outcome::kInterrupted;
}

}  // namespace

bool read_console_line(char* buffer, size_t size, const char* prompt) {
  if (buffer == nullptr || size == 0) return false;
  gEditor.set_output(write_com1, nullptr, serial_line_end());
  gEditor.begin(buffer, size, prompt);
  LineEditor::Outcome outcome;
  do outcome = next_outcome();
  while (outcome == LineEditor::Outcome::kEditing);
  switch (outcome) {
    case LineEditor::Outcome::kLine:
      gLastEnd = ReadEnd::kLine;
      if (gKeepHistory) gEditor.remember(buffer, gEditor.length());
      return true;
    case LineEditor::Outcome::kInterrupted: gLastEnd = ReadEnd::kInterrupted; return false;
    default: gLastEnd = ReadEnd::kEnd; return false;
  }
}

ReadEnd last_read_end() { return gLastEnd; }

void set_console_completer(Completer completer, void* context) {
  gEditor.set_completer(completer, context);
  gKeepHistory = completer != nullptr;
}

}  // namespace boot
