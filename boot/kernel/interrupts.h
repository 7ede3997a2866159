// Hardware interrupts: the two 8259 controllers moved to vectors 0x20 to 0x2F (above the CPU's
// exceptions, which the firmware's mapping overlaps), the PIT's channel 0 as the timer, one
// handler a line. Every line stays masked until it has a handler.
#pragma once
#include <stdint.h>

namespace boot {

const int kIrqVectorBase = 0x20;
const int kIrqLines = 16;
const int kIrqTimer = 0;
const int kIrqCom1 = 4;

using IrqHandler = void (*)();

// The controllers remapped and masked, and the size of the vector state the entry stubs save.
// Interrupts stay disabled.
void interrupts_init();
// Runs handler on every interrupt of line (from the interrupt, with interrupts disabled) and
// unmasks the line.
void irq_set_handler(int line, IrqHandler handler);
// The PIT's channel 0 interrupting hz times a second.
void timer_start(uint32_t hz);

inline void interrupts_enable() { __asm__ volatile("sti" ::: "memory"); }
inline void interrupts_disable() { __asm__ volatile("cli" ::: "memory"); }
// Disables interrupts and answers whether they were enabled, for restore_interrupts.
inline bool save_and_disable_interrupts() {
  uint64_t flags;
  __asm__ volatile("pushfq; popq %0; cli" : "=r"(flags) : : "memory");
  return (flags & (1u << 9)) != 0;
}
inline void restore_interrupts(bool enabled) {
  if (enabled) interrupts_enable();
}
// Sleeps until the next interrupt. Called with interrupts disabled after the caller's last
// check: STI takes effect only after HLT has begun, so an interrupt between the check and the
// sleep still wakes it. Returns with interrupts enabled.
inline void wait_for_interrupt() { __asm__ volatile("sti; hlt" ::: "memory"); }

}  // namespace boot
