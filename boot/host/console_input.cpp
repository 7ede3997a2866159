#include "boot/host/console_input.h"

#include "boot/kernel/interrupts.h"
#include "boot/kernel/serial.h"

namespace boot {
namespace {

// Enough for any typing ahead and for a pasted block; when it is full the port keeps the next
// byte (and QEMU the ones behind it) until a reader makes room, so nothing is dropped.
const uint32_t kRingSize = 1u << 16;
// Bytes moved per call: the port holds one at a time (its FIFO stays off, serial.h).
const int kPumpLimit = 64;

uint8_t gRing[kRingSize];
// Written by the interrupt (gTail) and by readers with interrupts off (gHead): the reader
// side always masks interrupts while it looks, so one CPU never sees a half-done update.
volatile uint32_t gHead = 0, gTail = 0;
volatile uint64_t gTicks = 0;
volatile BreakHandler gBreakHandler = nullptr;
void* volatile gBreakContext = nullptr;
volatile bool gBreakPending = false;

bool ring_full() { return gTail - gHead == kRingSize; }

// Moves received bytes into the ring; interrupts are off.
void pump() {
  for (int i = 0; i < kPumpLimit && !ring_full(); i++) {
    uint8_t b;
    if (!serial_poll_byte(kCom1, &b)) return;
    const BreakHandler handler = gBreakHandler;
    if (b == kBreakKey && handler != nullptr) {
      gBreakPending = true;
      handler(gBreakContext);
      continue;
    }
    gRing[gTail % kRingSize] = b;
    gTail = gTail + 1;
  }
}

void on_com1() { pump(); }

// The tick also polls the port: a byte the ring had no room for when it came raised no new
// interrupt.
void on_timer() {
  gTicks = gTicks + 1;
  pump();
}

bool take_locked(uint8_t* byte) {
  pump();
  if (gHead == gTail) return false;
  *byte = gRing[gHead % kRingSize];
  gHead = gHead + 1;
  return true;
}

}  // namespace

void console_input_start() {
  interrupts_init();
  irq_set_handler(kIrqTimer, on_timer);
  irq_set_handler(kIrqCom1, on_com1);
  timer_start(kTimerHz);
  serial_enable_receive_interrupt(kCom1);
  interrupts_enable();
}

bool console_input_take(uint8_t* byte) {
  const bool enabled = save_and_disable_interrupts();
  const bool got = take_locked(byte);
  restore_interrupts(enabled);
  return got;
}

bool console_input_wait(uint8_t* byte, uint32_t ticks) {
  const uint64_t start = gTicks;
  for (;;) {
    interrupts_disable();
    if (take_locked(byte)) {
      interrupts_enable();
      return true;
    }
    if (gBreakPending || (ticks != 0 && gTicks - start >= ticks)) {
      interrupts_enable();
      return false;
    }
    wait_for_interrupt();
  }
}

uint64_t console_ticks() { return gTicks; }

void console_break_arm(BreakHandler handler, void* context) {
  const bool enabled = save_and_disable_interrupts();
  gBreakContext = context;
  gBreakHandler = handler;
  gBreakPending = false;
  restore_interrupts(enabled);
}

void console_break_disarm() {
  const bool enabled = save_and_disable_interrupts();
  gBreakHandler = nullptr;
  gBreakContext = nullptr;
  gBreakPending = false;
  restore_interrupts(enabled);
}

bool console_break_take_pending() {
  const bool enabled = save_and_disable_interrupts();
  const bool pending = gBreakPending;
  gBreakPending = false;
  restore_interrupts(enabled);
  return pending;
}

}  // namespace boot
