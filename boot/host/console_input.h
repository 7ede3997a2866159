// The bytes typed at the console (COM1). The port's receive interrupt and the timer's tick
// move them into a ring as they come, so nothing typed ahead is lost while the machine is
// busy; readers take them from the ring. Ctrl-C while a break handler is armed (a Lua chunk
// runs) is not queued: it goes to the handler, from the interrupt.
#pragma once
#include <stddef.h>
#include <stdint.h>

namespace boot {

const uint8_t kBreakKey = 0x03;  // Ctrl-C
const uint32_t kTimerHz = 100;

// The controllers, the timer and the port's receive interrupt; then interrupts on.
void console_input_start();

// The next byte received, if there is one. Never waits.
bool console_input_take(uint8_t* byte);
// Waits (halted between interrupts) for the next byte, at most ticks timer ticks when ticks
// is not 0. False when the time ran out, or when a break came (console_break_pending).
bool console_input_wait(uint8_t* byte, uint32_t ticks);

// Timer ticks since the start (kTimerHz a second).
uint64_t console_ticks();

// While armed, Ctrl-C runs handler(context) from the interrupt and marks a break pending.
// Disarming drops a pending break.
using BreakHandler = void (*)(void* context);
void console_break_arm(BreakHandler handler, void* context);
void console_break_disarm();
// True once after a break the armed handler took.
bool console_break_take_pending();

}  // namespace boot
