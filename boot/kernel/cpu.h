// The few privileged instructions the kernel uses, as inline functions.
#pragma once
#include <stdint.h>

namespace boot {

inline void outb(uint16_t port, uint8_t value) { __asm__ volatile("outb %0, %1" : : "a"(value), "Nd"(port)); }
inline void outl(uint16_t port, uint32_t value) { __asm__ volatile("outl %0, %1" : : "a"(value), "Nd"(port)); }
inline uint32_t inl(uint16_t port) {
  uint32_t value;
  __asm__ volatile("inl %1, %0" : "=a"(value) : "Nd"(port));
  return value;
}
inline uint8_t inb(uint16_t port) {
  uint8_t value;
  __asm__ volatile("inb %1, %0" : "=a"(value) : "Nd"(port));
  return value;
}

inline uint64_t read_cr2() {
  uint64_t v;
  __asm__ volatile("mov %%cr2, %0" : "=r"(v));
  return v;
}
inline uint64_t read_cr3() {
  uint64_t v;
  __asm__ volatile("mov %%cr3, %0" : "=r"(v));
  return v;
}
// The memory clobber keeps the compiler from moving memory accesses across the switch of page
// tables.
inline void write_cr3(uint64_t v) { __asm__ volatile("mov %0, %%cr3" : : "r"(v) : "memory"); }

[[noreturn]] inline void halt_forever() {
  // An NMI can end hlt even with interrupts off, hence the loop. These two instructions are also
  // the byte pair watchdog_sees_halt looks for before the interrupted RIP.
  for (;;) __asm__ volatile("cli; hlt");
}

}  // namespace boot
