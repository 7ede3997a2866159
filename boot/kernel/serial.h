// The 16550 serial port COM1, polled: it carries the console. No interrupts are used anywhere
// in the kernel.
#pragma once
#include <stddef.h>
#include <stdint.h>

namespace boot {

const uint16_t kCom1 = 0x3F8;

void serial_init(uint16_t port);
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
