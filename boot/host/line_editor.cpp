#include "boot/host/line_editor.h"

#include "boot/kernel/serial.h"

namespace boot {
namespace {

const uint8_t kBackspace = 0x08, kDelete = 0x7F, kEscape = 0x1B, kReturn = '\r', kLineFeed = '\n';
// How long to look for the rest of an escape sequence after Esc: the bytes of one sequence
// reach the UART together, so a short wait tells a key's sequence from Esc alone.
const int kSequencePolls = 20000;

bool gLastEndedWithReturn = false;  // a LF right after a CR belongs to the same Enter

bool poll_for(int polls, uint8_t* byte) {
  for (int i = 0; i < polls; i++) {
    if (serial_poll_byte(kCom1, byte)) return true;
  }
  return false;
}

// After Esc: true when an escape sequence followed (and has been read to its final byte).
bool swallow_sequence() {
  uint8_t b;
  if (!poll_for(kSequencePolls, &b)) return false;
  if (b != '[' && b != 'O') return true;  // Alt+key: the key is dropped as well
  do {
    if (!poll_for(kSequencePolls, &b)) return true;
  } while (b < 0x40 || b > 0x7E);
  return true;
}

}  // namespace

bool read_console_line(char* buffer, size_t size, const char* prompt) {
  if (buffer == nullptr || size == 0) return false;
  if (prompt != nullptr) serial_write_text(kCom1, prompt);
  size_t length = 0;
  for (;;) {
    const uint8_t b = serial_read_byte(kCom1);
    const bool after_return = gLastEndedWithReturn;
    gLastEndedWithReturn = false;
    if (b == kLineFeed && after_return) continue;
    if (b == kReturn || b == kLineFeed) {
      gLastEndedWithReturn = b == kReturn;
      serial_write_text(kCom1, "\r\n");
      buffer[length] = '\0';
      return true;
    }
    if (b == kBackspace || b == kDelete) {
      if (length > 0) {  // one character: a UTF-8 sequence goes whole
        do length--;
        while (length > 0 && (static_cast<uint8_t>(buffer[length]) & 0xC0) == 0x80);
        serial_write_text(kCom1, "\b \b");
      }
    } else if (b == kEscape) {
      if (!swallow_sequence() && length == 0) {
        serial_write_text(kCom1, "\r\n");
        buffer[0] = '\0';
        return false;
      }
    } else if (b >= 0x20 && length + 1 < size) {
      buffer[length++] = static_cast<char>(b);
      serial_write_byte(kCom1, b);
    }
  }
}

}  // namespace boot
