#include "boot/kernel/serial.h"

#include "boot/kernel/cpu.h"
#include "boot/kernel/digits.h"

namespace boot {
namespace {

// Register offsets and bits of the 16550.
const uint16_t kData = 0;
const uint16_t kInterruptEnable = 1;
const uint16_t kFifoControl = 2;
const uint16_t kLineControl = 3;
const uint16_t kModemControl = 4;
const uint16_t kLineStatus = 5;
const uint8_t kLineDivisorLatch = 0x80;
const uint8_t kLine8N1 = 0x03;
const uint8_t kFifoEnableClear = 0xC7;
const uint8_t kModemDtrRts = 0x03;
const uint8_t kModemOut2 = 0x08;  // on a PC, gates the port's interrupt line
const uint8_t kInterruptReceived = 0x01;
const uint8_t kStatusDataReady = 0x01;
const uint8_t kStatusTransmitEmpty = 0x20;
const uint8_t kDivisor115200 = 1;

bool gLfLineEnds = false;

void set_line(uint16_t port) {
  outb(port + kInterruptEnable, 0);
  outb(port + kLineControl, kLineDivisorLatch);
  outb(port + kData, kDivisor115200);
  outb(port + kInterruptEnable, 0);
  outb(port + kLineControl, kLine8N1);
}

}  // namespace

void serial_init(uint16_t port) {
  set_line(port);
  outb(port + kFifoControl, kFifoEnableClear);
  outb(port + kModemControl, kModemDtrRts);
}

// The FIFO control register is left alone: switching the FIFO on (or clearing it) drops what
// the receiver holds, and input that came while the firmware ran is waiting there.
void serial_init_console(uint16_t port) {
  set_line(port);
  outb(port + kModemControl, kModemDtrRts | kModemOut2);
}

void serial_enable_receive_interrupt(uint16_t port) { outb(port + kInterruptEnable, kInterruptReceived); }

void serial_use_lf_line_ends(bool lf) { gLfLineEnds = lf; }

void serial_write_line_end(uint16_t port) { serial_write_text(port, gLfLineEnds ? "\n" : "\r\n"); }

const char* serial_line_end() { return gLfLineEnds ? "\n" : "\r\n"; }

void serial_write_byte(uint16_t port, uint8_t byte) {
  while ((inb(port + kLineStatus) & kStatusTransmitEmpty) == 0) {
  }
  outb(port + kData, byte);
}

void serial_write(uint16_t port, const void* bytes, size_t count) {
  const uint8_t* p = static_cast<const uint8_t*>(bytes);
  for (size_t i = 0; i < count; i++) serial_write_byte(port, p[i]);
}

void serial_write_text(uint16_t port, const char* text) {
  while (*text != '\0') serial_write_byte(port, static_cast<uint8_t>(*text++));
}

void serial_write_hex(uint16_t port, uint64_t value) {
  char digits[16];
  int n = 0;
  // Digits come out lowest first and are sent backwards: 0x2f is stored as 'f', '2'. Zero still
  // gives one digit, and 16 are enough for 64 bits.
  do {
    digits[n++] = "0123456789abcdef"[value & 0xF];
    value >>= 4;
  } while (value != 0);
  serial_write_text(port, "0x");
  while (n > 0) serial_write_byte(port, static_cast<uint8_t>(digits[--n]));
}

void serial_write_decimal(uint16_t port, uint64_t value) {
  char digits[kDecimalDigitsMax];
  serial_write(port, digits, format_decimal(value, digits));
}

bool serial_poll_byte(uint16_t port, uint8_t* byte) {
  if ((inb(port + kLineStatus) & kStatusDataReady) == 0) return false;
  *byte = inb(port + kData);
  return true;
}

uint8_t serial_read_byte(uint16_t port) {
  uint8_t byte;
  while (!serial_poll_byte(port, &byte)) {
    __asm__ volatile("pause");
  }
  return byte;
}

}  // namespace boot
