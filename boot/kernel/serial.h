// The 16550 serial ports: COM1 carries the console (its received bytes taken by interrupts,
// host/console_input.cpp). Writes are polled.
#pragma once
#include <stddef.h>
#include <stdint.h>

namespace boot {

const uint16_t kCom1 = 0x3F8;

// 115200 8N1 with the FIFOs on and cleared: for a port that only sends.
void serial_init(uint16_t port);
// The console port: the same line, but the receiver keeps what it holds (the FIFO is not
// switched, which would clear it) and the interrupt line is let through to the controller.
void serial_init_console(uint16_t port);
// An interrupt whenever a byte has been received.
void serial_enable_receive_interrupt(uint16_t port);
// Line ends on the console: CR LF for a terminal (the default), LF alone when its output goes
// to a file or a pipe.
void serial_use_lf_line_ends(bool lf);
void serial_write_line_end(uint16_t port);
const char* serial_line_end();
void serial_write_byte(uint16_t port, uint8_t byte);
void serial_write(uint16_t port, const void* bytes, size_t count);
void serial_write_text(uint16_t port, const char* text);
// "0x" and the value in hexadecimal, without leading zeros.
void serial_write_hex(uint16_t port, uint64_t value);
void serial_write_decimal(uint16_t port, uint64_t value);
// A received byte if one is waiting; false at once otherwise.
bool serial_poll_byte(uint16_t port, uint8_t* byte);
// Waits for the next received byte.
uint8_t serial_read_byte(uint16_t port);

}  // namespace boot
